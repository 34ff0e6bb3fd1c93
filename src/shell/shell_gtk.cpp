// The shell's backend on Linux: GTK 3 for the window, WebKitGTK 4.1 for the webview, X11 underneath.
#include "shell/shell_backend.hpp"

#include "core/config.hpp"
#include "platform/linux/engine_environment.hpp"
#include "platform/linux/x11_monitors.hpp"
#include "platform/system_callback.hpp"
#include "shell/popup_menu_gtk.hpp"
#include "shell/private_origin_gtk.hpp"
#include "shell/window_monitor.hpp"
#include "tray/icon_sizes.hpp"
#include "tray/tray_sni.hpp"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cmath>
#include <stdexcept>

namespace mipo {

namespace {

Monitor monitor_info(GdkMonitor* monitor)
{
    GdkRectangle area;
    gdk_monitor_get_geometry(monitor, &area);
    double k = gdk_monitor_get_scale_factor(monitor);
    char const* model = gdk_monitor_get_model(monitor);
    return { model ? model : "", { area.x * k, area.y * k }, { area.width * k, area.height * k }, k };
}

// Every monitor in physical pixels, in the X server's order, and which one is the primary.
struct MonitorList {
    std::vector<Monitor> all;
    size_t primary = 0; // X servers need not name one; the first monitor stands in for it then
};

// RandR's own list holds the monitors that GDK 3 leaves out, those set up without an output; its
// geometry is already in device pixels. X has one scale for every monitor, the window's.
// GDK's list stands in where the server has no RandR 1.5.
MonitorList list_monitors(double scale)
{
    auto* display = gdk_display_get_default();
    MonitorList list;
    gdk_x11_display_error_trap_push(display);
    auto randr = randr_monitors(gdk_x11_display_get_xdisplay(display));
    gdk_x11_display_error_trap_pop_ignored(display);
    for (auto const& m : randr) {
        if (m.primary)
            list.primary = list.all.size();
        list.all.push_back({ m.name, { double(m.x), double(m.y) }, { double(m.width), double(m.height) }, scale });
    }
    if (!list.all.empty())
        return list;
    auto* primary = gdk_display_get_primary_monitor(display);
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
        auto* monitor = gdk_display_get_monitor(display, i);
        if (monitor == primary)
            list.primary = list.all.size();
        list.all.push_back(monitor_info(monitor));
    }
    return list;
}

// A web context of the pet's own, whose web process gives back what the engine and the C library
// hold free. Without a GPU the compositor's thread compiles and draws with Mesa's software
// renderer, which leaves megabytes free in that thread's heap that glibc keeps (18 MB of 47 after
// half an hour under a scripted user). Every half minute the engine measures its
// process and, above the conservative threshold (40 MB here, which the pet is always above),
// releases its non-critical memory and trims the C heap; above the strict one (500 MB, which it
// never reaches) it would release its critical memory too.
WebKitWebContext* make_web_context()
{
    auto* pressure = webkit_memory_pressure_settings_new();
    webkit_memory_pressure_settings_set_memory_limit(pressure, 1000);
    webkit_memory_pressure_settings_set_conservative_threshold(pressure, 0.04);
    webkit_memory_pressure_settings_set_strict_threshold(pressure, 0.5);
    auto* context
        = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "memory-pressure-settings", pressure, nullptr));
    webkit_memory_pressure_settings_free(pressure);
    return context;
}

bool has_state(GdkWindow* window, GdkWindowState state) { return window && (gdk_window_get_state(window) & state); }

class GtkShellBackend final : public ShellBackend {
public:
    explicit GtkShellBackend(Config const& config)
        : m_config(config)
    {
        // Wayland does not let a program place its own window; XWayland does.
        gdk_set_allowed_backends("x11");
        tune_engine_environment();
        g_set_prgname(std::string(config.identity.package_name).c_str());
        if (!gtk_init_check(nullptr, nullptr))
            throw std::runtime_error("cannot open the X display");
    }

    ~GtkShellBackend() override
    {
        // The front is ending: a window destroyed now reports to nobody.
        m_events = {};
        if (m_window)
            gtk_widget_destroy(m_window);
        if (m_context)
            g_object_unref(m_context);
    }

    void create_window(ShellEvents events) override;
    void run_loop() override { gtk_main(); }
    void stop_loop() override
    {
        if (gtk_main_level() > 0)
            gtk_main_quit();
    }
    void post(std::function<void()> task) override;
    void repeat(std::chrono::milliseconds period, std::function<bool()> tick) override;
    void evaluate_script(std::string const& script) override
    {
        if (m_webview)
            webkit_web_view_evaluate_javascript(
                m_webview, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
    }

    std::string title() override { return m_window ? gtk_window_get_title(GTK_WINDOW(m_window)) : ""; }
    std::optional<std::string> theme() override
    {
        gboolean dark = FALSE;
        g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
        return std::string(dark ? "dark" : "light");
    }
    double scale_factor() override { return scale(); }
    Position inner_position() override
    {
        int x = 0, y = 0;
        if (auto* w = gdk_window())
            gdk_window_get_origin(w, &x, &y);
        return physical(x, y);
    }
    Position outer_position() override
    {
        GdkRectangle frame = frame_extents();
        return physical(frame.x, frame.y);
    }
    Size inner_size() override
    {
        int width = 0, height = 0;
        if (m_window)
            gtk_window_get_size(GTK_WINDOW(m_window), &width, &height);
        return { width * scale(), height * scale() };
    }
    Size outer_size() override
    {
        GdkRectangle frame = frame_extents();
        return { frame.width * scale(), frame.height * scale() };
    }
    std::optional<Monitor> current_monitor() override
    {
        if (!gdk_window())
            return std::nullopt;
        return monitor_of_window(list_monitors(scale()).all, outer_position(), outer_size());
    }
    std::optional<Monitor> primary_monitor() override
    {
        auto list = list_monitors(scale());
        return list.all.empty() ? std::nullopt : std::optional(list.all[list.primary]);
    }
    std::vector<Monitor> monitors() override { return list_monitors(scale()).all; }
    Position cursor_position() override
    {
        // GDK hands out device pixels divided by the scale; the whole-number form would drop
        // every odd physical pixel at a scale of 2, so the fractional one is multiplied back.
        double x = 0, y = 0;
        gdk_device_get_position_double(pointer(), nullptr, &x, &y);
        return { std::round(x * scale()), std::round(y * scale()) };
    }
    bool is_always_on_top() override { return m_always_on_top; }
    bool is_decorated() override { return m_window && gtk_window_get_decorated(GTK_WINDOW(m_window)); }
    bool is_enabled() override { return m_window && gtk_widget_get_sensitive(m_window); }
    bool is_focused() override { return m_window && gtk_window_is_active(GTK_WINDOW(m_window)); }
    bool is_fullscreen() override { return has_state(gdk_window(), GDK_WINDOW_STATE_FULLSCREEN); }
    bool is_maximized() override { return m_window && gtk_window_is_maximized(GTK_WINDOW(m_window)); }
    bool is_minimized() override { return has_state(gdk_window(), GDK_WINDOW_STATE_ICONIFIED); }
    bool is_resizable() override { return m_window && gtk_window_get_resizable(GTK_WINDOW(m_window)); }
    bool is_visible() override { return m_window && gtk_widget_get_visible(m_window); }
    Position webview_position() override
    {
        GtkAllocation area = webview_area();
        return physical(area.x, area.y);
    }
    Size webview_size() override
    {
        GtkAllocation area = webview_area();
        return { area.width * scale(), area.height * scale() };
    }
    uint64_t native_handle() override
    {
        auto* w = gdk_window();
        return w ? GDK_WINDOW_XID(w) : 0;
    }
    bool has_window() override { return m_window != nullptr; }

    void show() override;
    void hide() override;
    void close() override
    {
        if (m_window)
            gtk_window_close(GTK_WINDOW(m_window));
    }
    void set_focus() override
    {
        if (m_window)
            gtk_window_present(GTK_WINDOW(m_window));
    }
    void set_position(Position logical) override
    {
        if (m_window)
            gtk_window_move(GTK_WINDOW(m_window), static_cast<int>(std::lround(logical.x)),
                static_cast<int>(std::lround(logical.y)));
    }
    void set_size(Size logical) override
    {
        if (!m_window)
            return;
        // The window is not resizable by the user, so GTK sizes it from its size request.
        int width = static_cast<int>(std::lround(logical.width)),
            height = static_cast<int>(std::lround(logical.height));
        gtk_widget_set_size_request(m_window, width, height);
        gtk_window_resize(GTK_WINDOW(m_window), width, height);
    }
    void set_always_on_top(bool on) override
    {
        m_always_on_top = on;
        if (m_window)
            gtk_window_set_keep_above(GTK_WINDOW(m_window), on);
    }
    void set_ignore_cursor_events(bool ignore) override;
    void start_dragging() override
    {
        if (!m_window)
            return;
        int x = 0, y = 0;
        gdk_device_get_position(pointer(), nullptr, &x, &y);
        gtk_window_begin_move_drag(GTK_WINDOW(m_window), 1, x, y, GDK_CURRENT_TIME);
    }
    void toggle_maximize() override
    {
        if (!m_window)
            return;
        if (is_maximized())
            gtk_window_unmaximize(GTK_WINDOW(m_window));
        else
            gtk_window_maximize(GTK_WINDOW(m_window));
    }
    void raise_without_activating() override
    {
        // A raise restacks the window without giving it the input focus.
        if (auto* w = gdk_window())
            gdk_window_raise(w);
    }

    void popup_menu(std::shared_ptr<NativeMenu> menu, std::function<void(uint32_t tag)> on_chosen) override
    {
        show_popup_menu(menu, std::move(on_chosen));
    }
    std::unique_ptr<TrayBackend> make_tray(TrayIconState state, TrayBackend::Handlers handlers) override
    {
        return std::make_unique<StatusNotifierItem>(std::move(state), std::move(handlers));
    }

private:
    // X has one scale for the whole screen; without the window the screen's own answers.
    double scale() const
    {
        return m_window ? gtk_widget_get_scale_factor(m_window)
                        : gdk_window_get_scale_factor(gdk_get_default_root_window());
    }
    Position physical(int x, int y) const { return { x * scale(), y * scale() }; }
    GdkWindow* gdk_window() const { return m_window ? gtk_widget_get_window(m_window) : nullptr; }
    GdkRectangle frame_extents() const
    {
        GdkRectangle frame {};
        if (auto* w = gdk_window())
            gdk_window_get_frame_extents(w, &frame);
        return frame;
    }
    GtkAllocation webview_area() const
    {
        GtkAllocation area {};
        if (m_webview)
            gtk_widget_get_allocation(GTK_WIDGET(m_webview), &area);
        return area;
    }
    static GdkDevice* pointer()
    {
        return gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
    }

    static gboolean on_configure(GtkWidget*, GdkEventConfigure*, gpointer data);
    static gboolean on_focus(GtkWidget*, GdkEventFocus* event, gpointer data);

    Config const& m_config;
    ShellEvents m_events;
    std::unique_ptr<PrivateOrigin> m_origin;
    WebKitWebContext* m_context = nullptr;
    GtkWidget* m_window = nullptr;
    WebKitWebView* m_webview = nullptr;
    bool m_always_on_top = false;
    Position m_last_position { NAN, NAN };
    std::optional<std::pair<int, int>> m_hidden_at; // where the window was when it was last hidden
};

gboolean GtkShellBackend::on_configure(GtkWidget*, GdkEventConfigure*, gpointer data)
{
    return run_system_callback([&] {
        auto* self = static_cast<GtkShellBackend*>(data);
        int x, y;
        gtk_window_get_position(GTK_WINDOW(self->m_window), &x, &y);
        Position now = self->physical(x, y);
        if (now.x != self->m_last_position.x || now.y != self->m_last_position.y) {
            self->m_last_position = now;
            self->m_events.on_moved(now);
        }
        return FALSE;
    });
}

gboolean GtkShellBackend::on_focus(GtkWidget*, GdkEventFocus* event, gpointer data)
{
    return run_system_callback([&] {
        static_cast<GtkShellBackend*>(data)->m_events.on_focus(event->in != 0);
        return FALSE;
    });
}

void GtkShellBackend::create_window(ShellEvents events)
{
    m_events = std::move(events);
    auto const& table = m_config.window;
    m_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(m_window), std::string(table.title).c_str());
    auto* screen = gtk_widget_get_screen(m_window);
    if (auto* visual = gdk_screen_get_rgba_visual(screen); visual && table.transparent)
        gtk_widget_set_visual(m_window, visual);
    gtk_widget_set_app_paintable(m_window, table.transparent);
    gtk_window_set_decorated(GTK_WINDOW(m_window), table.decorations);
    gtk_window_set_resizable(GTK_WINDOW(m_window), table.resizable);
    gtk_widget_set_size_request(m_window, static_cast<int>(table.width), static_cast<int>(table.height));
    gtk_window_set_skip_taskbar_hint(GTK_WINDOW(m_window), table.skip_taskbar);
    gtk_window_set_skip_pager_hint(GTK_WINDOW(m_window), table.skip_taskbar);
    gtk_window_set_keep_above(GTK_WINDOW(m_window), table.always_on_top);
    m_always_on_top = table.always_on_top;
    gtk_window_set_focus_on_map(GTK_WINDOW(m_window), table.focused);
    // The pet chooses its own place, partly beyond the screen's edge where only its transparent
    // margin lies. Marked as placed by the user, the window keeps that place when it is shown
    // again; otherwise a window manager may pull it fully onto the screen as it maps it.
    GdkGeometry no_limits {};
    gtk_window_set_geometry_hints(GTK_WINDOW(m_window), nullptr, &no_limits, GDK_HINT_USER_POS);

    // The window manager and the taskbar draw the window's icon at sizes of their own, up to a few
    // hundred pixels on a dense screen; every size the icon is built in lets them pick one that
    // needs no enlarging.
    Image const icon { icon_side, icon_side, { m_config.icon.begin(), m_config.icon.end() } };
    GList* icons = nullptr;
    for (Image const& image : icon_sizes(icon)) {
        GBytes* pixels = g_bytes_new(image.rgba.data(), image.rgba.size());
        icons = g_list_append(icons,
            gdk_pixbuf_new_from_bytes(pixels, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width),
                static_cast<int>(image.height), static_cast<int>(image.width * 4)));
        g_bytes_unref(pixels);
    }
    gtk_window_set_icon_list(GTK_WINDOW(m_window), icons);
    g_list_free_full(icons, g_object_unref);

    m_context = make_web_context();
    // One page that never navigates: the engine keeps no decoded images or responses it no longer
    // uses. As a browser it would hold on to every application icon and service answer it was
    // given, for as long as the pet runs.
    webkit_web_context_set_cache_model(m_context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    m_origin = std::make_unique<PrivateOrigin>(m_context, m_config.assets);
    m_webview = m_origin->make_webview(m_context, table.developer_tools, m_events.on_request);
    GdkRGBA clear { 0, 0, 0, 0 };
    webkit_web_view_set_background_color(m_webview, &clear);
    // The pet draws its own context menu; the engine's (reload, inspect…) never shows.
    g_signal_connect(m_webview, "context-menu",
        G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer) { return TRUE; }),
        nullptr);
    gtk_container_add(GTK_CONTAINER(m_window), GTK_WIDGET(m_webview));
    g_signal_connect(m_window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
        run_system_callback([&] {
            auto* self = static_cast<GtkShellBackend*>(data);
            self->m_window = nullptr;
            self->m_webview = nullptr;
            if (self->m_events.on_window_closed)
                self->m_events.on_window_closed();
        });
    }),
        this);
    g_signal_connect(m_window, "configure-event", G_CALLBACK(on_configure), this);
    g_signal_connect(m_window, "focus-in-event", G_CALLBACK(on_focus), this);
    g_signal_connect(m_window, "focus-out-event", G_CALLBACK(on_focus), this);

    webkit_web_view_load_uri(m_webview, m_origin->address_of(table.url).c_str());
    gtk_widget_show_all(m_window);
    if (!table.visible)
        gtk_widget_hide(m_window);
}

void GtkShellBackend::post(std::function<void()> task)
{
    auto* heap = new std::function<void()>(std::move(task));
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            run_system_callback([&] { (*static_cast<std::function<void()>*>(data))(); });
            return G_SOURCE_REMOVE;
        },
        heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

void GtkShellBackend::repeat(std::chrono::milliseconds period, std::function<bool()> tick)
{
    auto* heap = new std::function<bool()>(std::move(tick));
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, static_cast<guint>(period.count()),
        [](gpointer data) -> gboolean {
            bool again = run_system_callback([&] { return (*static_cast<std::function<bool()>*>(data))(); });
            return again ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
        },
        heap, [](gpointer data) { delete static_cast<std::function<bool()>*>(data); });
}

void GtkShellBackend::show()
{
    if (!m_window)
        return;
    // A window shown again is placed anew by the window manager unless it asks for its place.
    if (m_hidden_at && !gtk_widget_get_visible(m_window))
        gtk_window_move(GTK_WINDOW(m_window), m_hidden_at->first, m_hidden_at->second);
    gtk_widget_show(m_window);
    // Mapping again must not steal the focus from the window the user works in.
    gtk_window_set_keep_above(GTK_WINDOW(m_window), m_always_on_top);
}

void GtkShellBackend::hide()
{
    if (!m_window || !gtk_widget_get_visible(m_window))
        return;
    int x, y;
    gtk_window_get_position(GTK_WINDOW(m_window), &x, &y);
    m_hidden_at.emplace(x, y);
    gtk_widget_hide(m_window);
}

void GtkShellBackend::set_ignore_cursor_events(bool ignore)
{
    auto* w = gdk_window();
    if (!w)
        return;
    // An empty input shape lets every pointer event through to the windows below. WebKitGTK
    // draws into this X window itself (GTK 3 gives the webview no native child), so the shape
    // of the toplevel covers every pixel the pet draws.
    if (ignore) {
        cairo_region_t* empty = cairo_region_create();
        gdk_window_input_shape_combine_region(w, empty, 0, 0);
        cairo_region_destroy(empty);
    } else {
        gdk_window_input_shape_combine_region(w, nullptr, 0, 0);
    }
}

}

std::unique_ptr<ShellBackend> make_shell_backend(Config const& config)
{
    return std::make_unique<GtkShellBackend>(config);
}

}
