#pragma once

#include "core/json.hpp"
#include "core/native_menu.hpp"
#include "core/tray_icon.hpp"
#include "shell/cursor_watch.hpp"
#include "shell/event_hub.hpp"
#include "shell/geometry.hpp"
#include "shell/resource_table.hpp"
#include "shell/shell_backend.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mipo {

// The window-and-webview shell: the portable front over one platform's backend. The front owns
// what is the same everywhere: the bridge's request handler, the dispatch of every native menu's
// choices, the resources the page holds, the tray icons by id, and the window events that reach
// the page. Positions and sizes it reports are physical pixels; set_position and set_size take
// logical ones. Calls run on the main thread only; post() may be called from any thread.
class Shell {
public:
    using RequestHandler = std::function<std::string(std::string_view request)>;
    using MenuHandler = std::function<void(std::string_view item_id)>;

    // The largest window side the pet may ask for, in logical pixels.
    static constexpr double max_window_side = 16384;

    explicit Shell(std::unique_ptr<ShellBackend> backend);
    ~Shell();
    Shell(Shell const&) = delete;
    Shell& operator=(Shell const&) = delete;

    // Every bridge request from the pet window goes to this handler, on the main thread.
    void set_request_handler(RequestHandler handler);

    // Runs the loop: creates the pet window, then calls on_ready once, then dispatches until an
    // exit is requested or the window is closed. Returns the exit code. An exception thrown by
    // on_ready ends the loop and leaves run() with it.
    int run(std::function<void()> on_ready);
    void post(std::function<void()> task);
    // Ends the loop with the code once the current work is done.
    void exit(int code);

    std::string title() { return m_backend->title(); }
    std::optional<std::string> theme() { return m_backend->theme(); }
    double scale_factor() { return m_backend->scale_factor(); }
    Position inner_position() { return m_backend->inner_position(); }
    Position outer_position() { return m_backend->outer_position(); }
    Size inner_size() { return m_backend->inner_size(); }
    Size outer_size() { return m_backend->outer_size(); }
    std::optional<Monitor> current_monitor() { return m_backend->current_monitor(); }
    std::optional<Monitor> primary_monitor() { return m_backend->primary_monitor(); }
    std::vector<Monitor> monitors() { return m_backend->monitors(); }
    Position cursor_position() { return m_backend->cursor_position(); }
    // The pointer's position for the page, which from now on hears of its moves as "cursor"
    // events while the window is shown (see CursorWatch).
    Position watched_cursor_position() { return m_cursor_watch.read(); }
    bool is_always_on_top() { return m_backend->is_always_on_top(); }
    bool is_decorated() { return m_backend->is_decorated(); }
    bool is_enabled() { return m_backend->is_enabled(); }
    bool is_focused() { return m_backend->is_focused(); }
    bool is_fullscreen() { return m_backend->is_fullscreen(); }
    bool is_maximized() { return m_backend->is_maximized(); }
    bool is_minimized() { return m_backend->is_minimized(); }
    bool is_resizable() { return m_backend->is_resizable(); }
    bool is_visible() { return m_backend->is_visible(); }
    Position webview_position() { return m_backend->webview_position(); }
    Size webview_size() { return m_backend->webview_size(); }
    // The window's handle on this system (an X window id, an HWND), or 0 before it exists.
    uint64_t native_handle() { return m_backend->native_handle(); }
    // False once the pet window is gone (closed by the system). The calls that menus, the tray
    // and the topmost keeper make (show, hide, always-on-top, raise) then do nothing.
    bool has_window() { return m_backend->has_window(); }

    void show() { m_backend->show(); }
    void hide() { m_backend->hide(); }
    void close() { m_backend->close(); }
    void set_focus() { m_backend->set_focus(); }
    void set_position(Position logical) { m_backend->set_position(logical); }
    // False, and nothing changes, for a size that is not finite, below one pixel or larger than
    // max_window_side.
    bool set_size(Size logical);
    void set_always_on_top(bool on) { m_backend->set_always_on_top(on); }
    void set_ignore_cursor_events(bool ignore) { m_backend->set_ignore_cursor_events(ignore); }
    void start_dragging() { m_backend->start_dragging(); }
    void toggle_maximize() { m_backend->toggle_maximize(); }
    // Moves the window to the top of the always-on-top band without activating, moving or
    // resizing it. Failures are ignored.
    void raise_without_activating() { m_backend->raise_without_activating(); }

    // Every native menu of the program, pop-up or tray, reports the id of a chosen item here.
    void set_menu_handler(MenuHandler handler);
    // Shows the menu at the pointer; it closes when an item is chosen or the user clicks away.
    void popup_menu(std::shared_ptr<NativeMenu> menu);
    // A menu's items changed: the tray icons showing it show it anew.
    void menus_changed();

    // Tray icons, by id. add_tray shows a new icon whose left click (at its release) runs
    // on_left_click, unless the icon opens its menu on a left click. False when an icon with the
    // id exists; a real failure to make the icon throws std::runtime_error. The shell removes
    // its tray icons when it ends.
    bool add_tray(TrayIconState state, std::function<void()> on_left_click);
    std::optional<TrayIconState> tray(std::string_view id);
    // Shows the changed state of the icon with state.id; false when there is no such icon.
    bool update_tray(TrayIconState state);
    bool remove_tray(std::string_view id);

    // What the page holds by number. Closing a tray icon's entry removes the icon.
    ResourceTable& resources() { return m_resources; }
    bool close_resource(uint32_t id);

    // The events the page listens to; the window events always reach it.
    EventHub& events() { return m_events; }
    void send_event(std::string_view event, Json const& payload);

private:
    void chosen(std::shared_ptr<NativeMenu> const& menu, uint32_t tag);
    TrayBackend* find_tray(std::string_view id);
    void quit(int code);

    std::unique_ptr<ShellBackend> m_backend;
    RequestHandler m_on_request;
    MenuHandler m_on_menu;
    std::vector<std::unique_ptr<TrayBackend>> m_trays;
    ResourceTable m_resources;
    EventHub m_events;
    CursorWatch m_cursor_watch;
    int m_exit_code = 0;
    bool m_quitting = false;
};

}
