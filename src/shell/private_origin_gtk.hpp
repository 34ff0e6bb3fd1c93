#pragma once

#include "core/assets.hpp"

#include <webkit2/webkit2.h>

#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace mipo {

// The pet's document lives on a private origin that only this program serves: the embedded
// assets under a scheme of its own, and a bridge that answers only that origin's top frame.
// Navigation anywhere else is refused in every frame.
class PrivateOrigin {
public:
    using RequestHandler = std::function<std::string(std::string_view request)>;

    // Registers the scheme with the context (once per context) and serves the assets on it.
    PrivateOrigin(WebKitWebContext* context, std::span<const AssetEntry> assets);
    PrivateOrigin(PrivateOrigin const&) = delete;
    PrivateOrigin& operator=(PrivateOrigin const&) = delete;

    // Makes a webview that shows only this origin and hands its bridge requests to on_request.
    WebKitWebView* make_webview(WebKitWebContext* context, bool developer_tools, RequestHandler on_request);
    // The address of a document path ("/index.html") on this origin.
    std::string address_of(std::string_view path) const;

private:
    static void on_scheme_request(WebKitURISchemeRequest* request, gpointer data);
    static gboolean on_bridge_message(
        WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data);
    void serve(WebKitURISchemeRequest* request);
    gboolean answer(JSCValue* value, WebKitScriptMessageReply* reply);

    std::span<const AssetEntry> m_assets;
    WebKitWebView* m_webview = nullptr;
    RequestHandler m_on_request;
};

}
