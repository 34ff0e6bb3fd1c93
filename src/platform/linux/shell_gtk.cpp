// The shell on Linux: GTK 3 for the window, WebKitGTK 4.1 for the webview, X11 underneath.
#include "platform/shell.hpp"

#include "app/assets.hpp"
#include "app/bridge.hpp"
#include "app/config.hpp"
#include "platform/linux/popup_menu_gtk.hpp"
#include "platform/linux/tray_sni.hpp"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace mipo {

namespace {

// The UI document's private origin. WebKitGTK cannot serve its own pages under http, so the
// document lives on a scheme of its own that no other page can reach.
constexpr char scheme[] = "mipo";
constexpr char origin[] = "mipo://localhost/";

// A null address, which a view has before its first load, counts as not private.
bool is_private_uri(char const* uri) { return uri && g_str_has_prefix(uri, origin); }

}

// Signal handlers, idle tasks and tray callbacks hold a raw pointer to this object, so it has to
// stay at one address and outlive them; Shell keeps it on the heap for its whole life.
struct Shell::Impl {
    // Held by reference and read again for each asset request, so the Config must outlive the
    // shell.
    Config const& config;
    RequestHandler on_request;
    std::function<void()> on_ready;
    // Null until create_window() runs and again once GTK has destroyed the window.
    GtkWidget* window = nullptr;
    WebKitWebView* webview = nullptr;
    int exit_code = 0;
    // Keeps gtk_main_quit() to a single call, and tells run() not to enter the loop when the end
    // came before it.
    bool quitting = false;
    // GTK 3 has no getter for this hint, so the last requested value is kept here for
    // is_always_on_top() and for show() to apply again.
    bool always_on_top = false;
    // In device pixels. NAN differs from every number, so the first configure event is reported
    // even at 0, 0.
    Position last_position { NAN, NAN };
    MenuHandler on_menu;
    // In GTK's logical units, unlike last_position, so show() can pass it to gtk_window_move()
    // unscaled.
    std::optional<std::pair<int, int>> hidden_at; // where the window was when it was last hidden
    // Ids are unique in this list, because add_tray() refuses a second one.
    std::vector<std::unique_ptr<StatusNotifierItem>> trays;

    explicit Impl(Config const& c)
        : config(c)
    {
    }

    // Positions and sizes read from GTK are multiplied by this to give device pixels: 100 at
    // factor 2 becomes 200.
    double scale() const { return window ? gtk_widget_get_scale_factor(window) : 1; }
    // A GtkWidget has no GdkWindow until it is realized, so callers must expect null even when the
    // widget exists.
    GdkWindow* gdk_window() const { return window ? gtk_widget_get_window(window) : nullptr; }

    void create_window();
    // Fire and forget: the script is queued in the page and, with no callback given, neither its
    // result nor an error comes back.
    void send(std::string_view event, Json const& payload)
    {
        auto script = script_for_event(event, payload);
        webkit_web_view_evaluate_javascript(webview, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
    }
    WebKitWebView* create_webview();
    // A chosen item of any menu: a check item turns its mark over, then the handler runs.
    void chosen(std::shared_ptr<NativeMenu> const& menu, uint32_t tag)
    {
        // No id means there is nothing to report, so neither the trays nor the handler hear of it.
        auto id = menu->activate(tag);
        if (!id)
            return;
        // The trays are told before the handler runs, so they already know of the change if the
        // handler alters or removes them.
        menus_changed();
        if (on_menu)
            on_menu(*id);
    }
    void menus_changed()
    {
        // Nothing here records which tray shows the changed menu, and several may share one, so
        // each is told.
        for (auto& tray : trays)
            tray->menu_changed();
    }
    void popup(std::shared_ptr<NativeMenu> const& menu)
    {
        // The callback holds its own shared_ptr, which keeps the menu alive until the choice is
        // made even if its tray is removed meanwhile.
        show_popup_menu(menu, [this, menu](uint32_t tag) { chosen(menu, tag); });
    }
    StatusNotifierItem* tray(std::string_view id)
    {
        // The pointer returned is good only until the tray is removed from the list, so callbacks
        // look it up afresh.
        auto it = std::ranges::find_if(trays, [&](auto const& tray) { return tray->state().id == id; });
        return it == trays.end() ? nullptr : it->get();
    }
    void quit(int code)
    {
        exit_code = code;
        // ~Shell destroys the window after the loop has ended, which leads here once more through
        // the "destroy" handler; the flag stops a second gtk_main_quit() with no loop running.
        if (!quitting) {
            quitting = true;
            gtk_main_quit();
        }
    }
};

namespace {

// GDK gives the geometry in logical units: 1920 by 1080 at factor 2 is returned as 3840 by 2160. A
// monitor without a model name gets an empty one.
Monitor monitor_info(GdkMonitor* monitor)
{
    GdkRectangle area;
    gdk_monitor_get_geometry(monitor, &area);
    double k = gdk_monitor_get_scale_factor(monitor);
    char const* model = gdk_monitor_get_model(monitor);
    return { model ? model : "", { area.x * k, area.y * k }, { area.width * k, area.height * k }, k };
}

// Answers each request for the private scheme, the document's own load included, from the assets
// in the configuration.
void serve_asset(WebKitURISchemeRequest* request, gpointer data)
{
    auto* impl = static_cast<Shell::Impl*>(data);
    auto asset = load_asset(impl->config.assets, webkit_uri_scheme_request_get_path(request));
    if (!asset) {
        // Unknown paths get a plain 404; nothing is ever looked up on disk.
        static constexpr char body[] = "not found";
        // The text is static, so the stream may point straight at it with no free function. The
        // size leaves out the terminating zero: 10 - 1 = 9 bytes.
        auto* stream = g_memory_input_stream_new_from_data(body, sizeof body - 1, nullptr);
        auto* response = webkit_uri_scheme_response_new(stream, sizeof body - 1);
        webkit_uri_scheme_response_set_status(response, 404, "Not Found");
        webkit_uri_scheme_response_set_content_type(response, "text/plain");
        webkit_uri_scheme_request_finish_with_response(request, response);
        g_object_unref(response);
        g_object_unref(stream);
        return;
    }
    auto size = asset->body.size();
    // g_bytes_new copies the body, since WebKit may read the stream after this function has
    // returned and the local asset is gone.
    auto* bytes = g_bytes_new(asset->body.data(), size);
    auto* stream = g_memory_input_stream_new_from_bytes(bytes);
    auto* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
    webkit_uri_scheme_response_set_content_type(response, std::string(asset->mime_type).c_str());
    webkit_uri_scheme_request_finish_with_response(request, response);
    // WebKit holds its own references by now; these calls drop the ones made here.
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

// Only the pet's own document may call the bridge. Navigation to any other address is refused
// in every frame (see decide_policy), so a request can only come from the private origin.
gboolean on_bridge_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data)
{
    auto* impl = static_cast<Shell::Impl*>(data);
    // Before the first load the view has no address, and then the message is refused as well.
    // FALSE says that it was not handled.
    if (!is_private_uri(webkit_web_view_get_uri(impl->webview)) || !jsc_value_is_string(value))
        return FALSE;
    char* text = jsc_value_to_string(value);
    // The handler runs synchronously on the GTK thread, so the window stands still until it
    // returns. Without a handler the page gets an empty string.
    std::string answer = impl->on_request ? impl->on_request(text) : std::string();
    g_free(text);
    // The answer must be a value of the same JavaScript context as the message; the reply takes
    // its own reference.
    JSCValue* result = jsc_value_new_string(jsc_value_get_context(value), answer.c_str());
    webkit_script_message_reply_return_value(reply, result);
    g_object_unref(result);
    return TRUE;
}

gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer)
{
    // This has to come before the cast below, as a response decision is not a navigation decision.
    // FALSE leaves it to WebKit's default.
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
    // TRUE keeps WebKit's default handler from deciding again.
    return TRUE;
}

// Configure events also come for changes of size, so the position is compared with the last one
// and only a real move is sent. At factor 2 a window at 100, 50 is reported as 200, 100.
gboolean on_configure(GtkWidget*, GdkEventConfigure*, gpointer data)
{
    auto* impl = static_cast<Shell::Impl*>(data);
    int x, y;
    gtk_window_get_position(GTK_WINDOW(impl->window), &x, &y);
    Position now { x * impl->scale(), y * impl->scale() };
    if (now.x != impl->last_position.x || now.y != impl->last_position.y) {
        impl->last_position = now;
        impl->send("moved", { { "x", now.x }, { "y", now.y } });
    }
    // FALSE lets GTK go on with its own handling, which it needs to learn the new size.
    return FALSE;
}

// Connected to both focus signals; event->in tells them apart and becomes the true or false
// payload.
gboolean on_focus(GtkWidget*, GdkEventFocus* event, gpointer data)
{
    static_cast<Shell::Impl*>(data)->send("focus", event->in != 0);
    return FALSE;
}

}

WebKitWebView* Shell::Impl::create_webview()
{
    auto* context = webkit_web_context_get_default();
    // The scheme has to be known to the context before create_window() loads the first address.
    webkit_web_context_register_uri_scheme(context, scheme, serve_asset, this, nullptr);
    auto* security = webkit_web_context_get_security_manager(context);
    // As a secure scheme the document counts as a secure context; CORS enabled lets cross-origin
    // requests be made to it.
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);

    auto* content = webkit_user_content_manager_new();
    // The detail after "::" must equal the name registered on the next line. Connecting first
    // means no message can arrive without a listener.
    g_signal_connect(content, "script-message-with-reply-received::mipo", G_CALLBACK(on_bridge_message), this);
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "mipo", nullptr);

    // Both properties can only be given at construction, so the view is made with g_object_new.
    auto* view = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, nullptr));
    g_object_unref(content);
    auto* settings = webkit_web_view_get_settings(view);
    webkit_settings_set_enable_developer_extras(settings, config.window.developer_tools);
    webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
    // With zero alpha the page's empty areas let the window show through; otherwise the engine
    // paints an opaque background.
    GdkRGBA clear { 0, 0, 0, 0 };
    webkit_web_view_set_background_color(view, &clear);
    g_signal_connect(view, "decide-policy", G_CALLBACK(decide_policy), this);
    // The pet draws its own context menu; the engine's (reload, inspect…) never shows.
    g_signal_connect(view, "context-menu",
        G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer) { return TRUE; }),
        nullptr);
    return view;
}

void Shell::Impl::create_window()
{
    auto const& table = config.window;
    window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), std::string(table.title).c_str());
    auto* screen = gtk_widget_get_screen(window);
    // The visual must be chosen before the window is realized. Without an RGBA visual, as on a
    // screen that offers none, the default one stays.
    if (auto* visual = gdk_screen_get_rgba_visual(screen); visual && table.transparent)
        gtk_widget_set_visual(window, visual);
    // Keeps GTK from painting the theme's background behind a transparent webview.
    gtk_widget_set_app_paintable(window, table.transparent);
    gtk_window_set_decorated(GTK_WINDOW(window), table.decorations);
    gtk_window_set_resizable(GTK_WINDOW(window), table.resizable);
    // Sets the minimum size, which is also what GTK uses for a window that cannot be resized.
    gtk_widget_set_size_request(window, static_cast<int>(table.width), static_cast<int>(table.height));
    gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window), table.skip_taskbar);
    gtk_window_set_skip_pager_hint(GTK_WINDOW(window), table.skip_taskbar);
    gtk_window_set_keep_above(GTK_WINDOW(window), table.always_on_top);
    always_on_top = table.always_on_top;
    gtk_window_set_focus_on_map(GTK_WINDOW(window), table.focused);

    // The pixbuf does not copy the pixels and has no free function, so config.icon must stay
    // alive. Each pixel takes four bytes, hence a row of icon_side * 4.
    auto* icon = gdk_pixbuf_new_from_data(
        config.icon.data(), GDK_COLORSPACE_RGB, TRUE, 8, icon_side, icon_side, icon_side * 4, nullptr, nullptr);
    gtk_window_set_icon(GTK_WINDOW(window), icon);
    g_object_unref(icon);

    webview = create_webview();
    // The container takes over the view's floating reference, so the webview belongs to the window
    // from here on.
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(webview));
    // The pointer is cleared before anything else, so later calls that check it see that the
    // window is gone. Closing the window thus ends the program with code 0.
    g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
        static_cast<Impl*>(data)->window = nullptr;
        static_cast<Impl*>(data)->quit(0);
    }),
        this);
    g_signal_connect(window, "configure-event", G_CALLBACK(on_configure), this);
    g_signal_connect(window, "focus-in-event", G_CALLBACK(on_focus), this);
    g_signal_connect(window, "focus-out-event", G_CALLBACK(on_focus), this);

    webkit_web_view_load_uri(webview, (std::string(origin) + std::string(table.url).substr(1)).c_str());
    // Shown even if it is to start hidden: this marks the webview visible and creates the GDK
    // window, and show() later shows the top widget alone.
    gtk_widget_show_all(window);
    if (!table.visible)
        gtk_widget_hide(window);
}

Shell::Shell(Config const& config)
    : m_impl(std::make_unique<Impl>(config))
{
    // Wayland does not let a program place its own window; XWayland does.
    gdk_set_allowed_backends("x11");
    // Set before GTK starts, because GDK derives the window class from the program name.
    g_set_prgname(std::string(config.identity.package_name).c_str());
    // Unlike gtk_init, this returns on failure instead of ending the process, so the caller can
    // catch the error.
    if (!gtk_init_check(nullptr, nullptr))
        throw std::runtime_error("cannot open the X display");
}

Shell::~Shell()
{
    // Trays and window go while the Impl is still whole, since their callbacks point to it. After
    // a close by the user the window is already null.
    m_impl->trays.clear();
    if (m_impl->window)
        gtk_widget_destroy(m_impl->window);
}

void Shell::set_request_handler(RequestHandler handler) { m_impl->on_request = std::move(handler); }

int Shell::run(std::function<void()> on_ready)
{
    // The window exists before on_ready runs, so the callback may use the window methods; tasks it
    // posts wait for the loop.
    m_impl->create_window();
    on_ready();
    // A gtk_main_quit() made before the loop starts does not stop it, so an early end has to be
    // caught here.
    if (!m_impl->quitting)
        gtk_main();
    return m_impl->exit_code;
}

void Shell::post(std::function<void()> task)
{
    // GLib carries only a plain pointer, so the task moves to the heap. The destroy function frees
    // it after its single run, or if the source is dropped unrun.
    auto* heap = new std::function<void()>(std::move(task));
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

void Shell::exit(int code)
{
    // The request goes through the loop so that the command answering it returns first.
    post([impl = m_impl.get(), code] { impl->quit(code); });
}

std::string Shell::title() { return gtk_window_get_title(GTK_WINDOW(m_impl->window)); }

std::optional<std::string> Shell::theme()
{
    // Only the application preference is read; the name of the theme in use plays no part.
    gboolean dark = FALSE;
    g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
    return std::string(dark ? "dark" : "light");
}

double Shell::scale_factor() { return m_impl->scale(); }

// The origin of the window's content, without the frame a window manager may add; outer_position()
// includes that frame. Both give 0, 0 while there is no GDK window.
Position Shell::inner_position()
{
    int x = 0, y = 0;
    if (auto* w = m_impl->gdk_window())
        gdk_window_get_origin(w, &x, &y);
    return { x * m_impl->scale(), y * m_impl->scale() };
}

Position Shell::outer_position()
{
    GdkRectangle frame {};
    if (auto* w = m_impl->gdk_window())
        gdk_window_get_frame_extents(w, &frame);
    return { frame.x * m_impl->scale(), frame.y * m_impl->scale() };
}

Size Shell::inner_size()
{
    int width, height;
    gtk_window_get_size(GTK_WINDOW(m_impl->window), &width, &height);
    return { width * m_impl->scale(), height * m_impl->scale() };
}

Size Shell::outer_size()
{
    GdkRectangle frame {};
    if (auto* w = m_impl->gdk_window())
        gdk_window_get_frame_extents(w, &frame);
    return { frame.width * m_impl->scale(), frame.height * m_impl->scale() };
}

std::optional<Monitor> Shell::current_monitor()
{
    auto* w = m_impl->gdk_window();
    if (!w)
        return std::nullopt;
    auto* monitor = gdk_display_get_monitor_at_window(gdk_display_get_default(), w);
    return monitor ? std::optional(monitor_info(monitor)) : std::nullopt;
}

std::optional<Monitor> Shell::primary_monitor()
{
    auto* display = gdk_display_get_default();
    // X servers need not name a primary output; the first monitor stands in for it then.
    auto* monitor = gdk_display_get_primary_monitor(display);
    if (!monitor && gdk_display_get_n_monitors(display) > 0)
        monitor = gdk_display_get_monitor(display, 0);
    return monitor ? std::optional(monitor_info(monitor)) : std::nullopt;
}

std::vector<Monitor> Shell::monitors()
{
    auto* display = gdk_display_get_default();
    std::vector<Monitor> list;
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i)
        list.push_back(monitor_info(gdk_display_get_monitor(display, i)));
    return list;
}

// Relative to the screen, and scaled by the window's factor so that it compares directly with the
// window positions.
Position Shell::cursor_position()
{
    auto* seat = gdk_display_get_default_seat(gdk_display_get_default());
    int x = 0, y = 0;
    gdk_device_get_position(gdk_seat_get_pointer(seat), nullptr, &x, &y);
    return { x * m_impl->scale(), y * m_impl->scale() };
}

namespace {
bool has_state(GdkWindow* window, GdkWindowState state) { return window && (gdk_window_get_state(window) & state); }
}

bool Shell::is_always_on_top() { return m_impl->always_on_top; }
bool Shell::is_decorated() { return gtk_window_get_decorated(GTK_WINDOW(m_impl->window)); }
bool Shell::is_enabled() { return gtk_widget_get_sensitive(m_impl->window); }
bool Shell::is_focused() { return gtk_window_is_active(GTK_WINDOW(m_impl->window)); }
bool Shell::is_fullscreen() { return has_state(m_impl->gdk_window(), GDK_WINDOW_STATE_FULLSCREEN); }
bool Shell::is_maximized() { return gtk_window_is_maximized(GTK_WINDOW(m_impl->window)); }
bool Shell::is_minimized() { return has_state(m_impl->gdk_window(), GDK_WINDOW_STATE_ICONIFIED); }
bool Shell::is_resizable() { return gtk_window_get_resizable(GTK_WINDOW(m_impl->window)); }
bool Shell::is_visible() { return gtk_widget_get_visible(m_impl->window); }

bool Shell::has_window() { return m_impl->window != nullptr; }

void Shell::show()
{
    if (!m_impl->window)
        return;
    // A window shown again is placed anew by the window manager unless it asks for its place.
    if (m_impl->hidden_at && !gtk_widget_get_visible(m_impl->window))
        gtk_window_move(GTK_WINDOW(m_impl->window), m_impl->hidden_at->first, m_impl->hidden_at->second);
    gtk_widget_show(m_impl->window);
    // Mapping again must not steal the focus from the window the user works in.
    gtk_window_set_keep_above(GTK_WINDOW(m_impl->window), m_impl->always_on_top);
}

void Shell::hide()
{
    // Hiding twice must not overwrite the remembered place, so a window that is already hidden is
    // left alone.
    if (!m_impl->window || !gtk_widget_get_visible(m_impl->window))
        return;
    int x, y;
    gtk_window_get_position(GTK_WINDOW(m_impl->window), &x, &y);
    m_impl->hidden_at.emplace(x, y);
    gtk_widget_hide(m_impl->window);
}

// Acts like a close by the user: the window is destroyed and the "destroy" handler ends the loop.
void Shell::close() { gtk_window_close(GTK_WINDOW(m_impl->window)); }
void Shell::set_focus() { gtk_window_present(GTK_WINDOW(m_impl->window)); }

// Takes logical units, while outer_position() returns device pixels: at factor 2, a reported 200
// is set with 100. Halves round away from zero, so 99.5 becomes 100.
void Shell::set_position(Position logical)
{
    gtk_window_move(
        GTK_WINDOW(m_impl->window), static_cast<int>(std::lround(logical.x)), static_cast<int>(std::lround(logical.y)));
}

void Shell::set_size(Size logical)
{
    // The window is not resizable by the user, so GTK sizes it from its size request.
    int width = static_cast<int>(std::lround(logical.width)), height = static_cast<int>(std::lround(logical.height));
    // The request is a lower bound, so it changes first: with 400 still requested, a resize to 300
    // would have no effect.
    gtk_widget_set_size_request(m_impl->window, width, height);
    gtk_window_resize(GTK_WINDOW(m_impl->window), width, height);
}

void Shell::set_always_on_top(bool on)
{
    m_impl->always_on_top = on;
    if (m_impl->window)
        gtk_window_set_keep_above(GTK_WINDOW(m_impl->window), on);
}

void Shell::set_ignore_cursor_events(bool ignore)
{
    auto* w = m_impl->gdk_window();
    if (!w)
        return;
    // An empty input shape lets every pointer event through to the windows below.
    if (ignore) {
        cairo_region_t* empty = cairo_region_create();
        gdk_window_input_shape_combine_region(w, empty, 0, 0);
        cairo_region_destroy(empty);
    } else {
        // A null region removes the shape, so the whole window takes pointer events again.
        gdk_window_input_shape_combine_region(w, nullptr, 0, 0);
    }
}

void Shell::start_dragging()
{
    auto* seat = gdk_display_get_default_seat(gdk_display_get_default());
    int x = 0, y = 0;
    gdk_device_get_position(gdk_seat_get_pointer(seat), nullptr, &x, &y);
    // Hands the move to the window manager as a drag with button 1, the left one. The coordinates
    // stay unscaled because GTK expects its own units; the moves come back through on_configure.
    gtk_window_begin_move_drag(GTK_WINDOW(m_impl->window), 1, x, y, GDK_CURRENT_TIME);
}

void Shell::toggle_maximize()
{
    if (is_maximized())
        gtk_window_unmaximize(GTK_WINDOW(m_impl->window));
    else
        gtk_window_maximize(GTK_WINDOW(m_impl->window));
}

void Shell::raise_without_activating()
{
    // A raise restacks the window without giving it the input focus.
    if (auto* w = m_impl->gdk_window())
        gdk_window_raise(w);
}

// Relative to the window, not to the screen.
Position Shell::webview_position()
{
    GtkAllocation area;
    gtk_widget_get_allocation(GTK_WIDGET(m_impl->webview), &area);
    return { area.x * m_impl->scale(), area.y * m_impl->scale() };
}

Size Shell::webview_size()
{
    GtkAllocation area;
    gtk_widget_get_allocation(GTK_WIDGET(m_impl->webview), &area);
    return { area.width * m_impl->scale(), area.height * m_impl->scale() };
}

void Shell::send_event(std::string_view event, Json const& payload) { m_impl->send(event, payload); }

// The cast to an X11 id holds because the constructor allows no other GDK backend; 0 stands for no
// window.
uint64_t Shell::native_handle()
{
    auto* w = m_impl->gdk_window();
    return w ? GDK_WINDOW_XID(w) : 0;
}

void Shell::set_menu_handler(MenuHandler handler) { m_impl->on_menu = std::move(handler); }

void Shell::popup_menu(std::shared_ptr<NativeMenu> menu) { m_impl->popup(menu); }

void Shell::add_tray(TrayIconState state, std::function<void()> on_left_click)
{
    if (m_impl->tray(state.id))
        throw std::runtime_error("a tray icon with the id '" + state.id + "' exists");
    auto* impl = m_impl.get();
    // Keeps the id instead of a pointer, so a callback finds the tray's current menu after an
    // update, and nothing after a removal. The id is copied here, before state is moved away
    // below.
    auto menu_of = [impl, id = state.id] {
        auto* tray = impl->tray(id);
        return tray ? tray->state().menu : nullptr;
    };
    StatusNotifierItem::Handlers handlers {
        .on_activate = std::move(on_left_click),
        .on_context_menu =
            [impl, menu_of] {
                if (auto menu = menu_of())
                    impl->popup(menu);
            },
        .on_menu_item =
            [impl, menu_of](uint32_t tag) {
                if (auto menu = menu_of())
                    impl->chosen(menu, tag);
            },
    };
    impl->trays.push_back(std::make_unique<StatusNotifierItem>(std::move(state), std::move(handlers)));
}

// Returns a copy; changes to it reach the tray only through update_tray().
std::optional<TrayIconState> Shell::tray(std::string_view id)
{
    auto* tray = m_impl->tray(id);
    return tray ? std::optional(tray->state()) : std::nullopt;
}

// The id in the state picks the tray, so an update cannot rename one; an unknown id changes
// nothing and returns false.
bool Shell::update_tray(TrayIconState state)
{
    auto* tray = m_impl->tray(state.id);
    if (tray)
        tray->update(std::move(state));
    return tray != nullptr;
}

bool Shell::remove_tray(std::string_view id)
{
    return std::erase_if(m_impl->trays, [&](auto const& tray) { return tray->state().id == id; }) > 0;
}

void Shell::menus_changed() { m_impl->menus_changed(); }

}
