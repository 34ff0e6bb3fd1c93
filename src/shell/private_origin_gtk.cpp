#include "shell/private_origin_gtk.hpp"

#include "platform/system_callback.hpp"

#include <memory>
#include <string>

namespace mipo {

namespace {

// WebKitGTK cannot serve its own pages under http, so the document lives on a scheme of its own
// that no other page can reach.
constexpr char scheme[] = "mipo";
constexpr char origin[] = "mipo://localhost/";

bool is_private_uri(char const* uri) { return uri && g_str_has_prefix(uri, origin); }

void finish(WebKitURISchemeRequest* request, GInputStream* stream, gint64 size, int status, char const* type)
{
    auto* response = webkit_uri_scheme_response_new(stream, size);
    if (status != 200)
        webkit_uri_scheme_response_set_status(response, status, "Not Found");
    webkit_uri_scheme_response_set_content_type(response, type);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
}

gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer)
{
    // Nothing here can throw: only C calls.
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
        return FALSE;
    auto* navigation
        = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    auto* request = webkit_navigation_action_get_request(navigation);
    // Dropped files, links and scripts never take the webview away from the pet's document,
    // and no other window is opened from it.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && is_private_uri(webkit_uri_request_get_uri(request)))
        webkit_policy_decision_use(decision);
    else
        webkit_policy_decision_ignore(decision);
    return TRUE;
}

}

PrivateOrigin::PrivateOrigin(WebKitWebContext* context, std::span<const AssetEntry> assets)
    : m_assets(assets)
{
    webkit_web_context_register_uri_scheme(context, scheme, on_scheme_request, this, nullptr);
    auto* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
}

std::string PrivateOrigin::address_of(std::string_view path) const
{
    if (path.starts_with('/'))
        path.remove_prefix(1);
    return origin + std::string(path);
}

void PrivateOrigin::on_scheme_request(WebKitURISchemeRequest* request, gpointer data)
{
    run_system_callback([&] { static_cast<PrivateOrigin*>(data)->serve(request); });
}

void PrivateOrigin::serve(WebKitURISchemeRequest* request)
{
    auto asset = load_asset(m_assets, webkit_uri_scheme_request_get_path(request));
    if (!asset) {
        // Unknown paths get a plain 404; nothing is ever looked up on disk.
        static constexpr char body[] = "not found";
        auto* stream = g_memory_input_stream_new_from_data(body, sizeof body - 1, nullptr);
        finish(request, stream, sizeof body - 1, 404, "text/plain");
        g_object_unref(stream);
        return;
    }
    auto size = asset->body.size();
    auto* bytes = g_bytes_new(asset->body.data(), size);
    auto* stream = g_memory_input_stream_new_from_bytes(bytes);
    finish(request, stream, static_cast<gint64>(size), 200, std::string(asset->mime_type).c_str());
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

// Only the pet's own document may call the bridge: the view must show the private origin, and
// navigation to any other address is refused in every frame (decide_policy), so a request can
// only come from there.
gboolean PrivateOrigin::on_bridge_message(
    WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data)
{
    return run_system_callback([&] { return static_cast<PrivateOrigin*>(data)->answer(value, reply); });
}

gboolean PrivateOrigin::answer(JSCValue* value, WebKitScriptMessageReply* reply)
{
    if (!is_private_uri(webkit_web_view_get_uri(m_webview)) || !jsc_value_is_string(value))
        return FALSE;
    std::unique_ptr<char, decltype(&g_free)> text(jsc_value_to_string(value), g_free);
    std::string answer = m_on_request ? m_on_request(text.get()) : std::string();
    JSCValue* result = jsc_value_new_string(jsc_value_get_context(value), answer.c_str());
    webkit_script_message_reply_return_value(reply, result);
    g_object_unref(result);
    return TRUE;
}

WebKitWebView* PrivateOrigin::make_webview(WebKitWebContext* context, bool developer_tools, RequestHandler on_request)
{
    m_on_request = std::move(on_request);
    auto* content = webkit_user_content_manager_new();
    g_signal_connect(content, "script-message-with-reply-received::mipo", G_CALLBACK(on_bridge_message), this);
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "mipo", nullptr);

    auto* view = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, nullptr));
    g_object_unref(content);
    auto* settings = webkit_web_view_get_settings(view);
    webkit_settings_set_enable_developer_extras(settings, developer_tools);
    webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
    g_signal_connect(view, "decide-policy", G_CALLBACK(decide_policy), nullptr);
    m_webview = view;
    return view;
}

}
