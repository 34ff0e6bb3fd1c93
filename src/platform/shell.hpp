#pragma once

#include "app/json.hpp"
#include "tray/native_menu.hpp"
#include "tray/tray_icon.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mipo {

struct Config;

struct Position {
    double x = 0;
    double y = 0;
};

struct Size {
    double width = 0;
    double height = 0;
};

struct Monitor {
    std::string name;
    Position position; // physical pixels
    Size size; // physical pixels
    double scale_factor = 1;
};

// The window-and-webview shell: the run loop, the pet window and its webview, the native menus
// and the tray icons. One backend file
// per platform implements it; everything portable talks to the system only through it.
// Positions and sizes it reports are physical pixels; set_position and set_size take logical ones.
// Window calls run on the main thread only; post() may be called from any thread.
class Shell {
public:
    using RequestHandler = std::function<std::string(std::string_view request)>;

    explicit Shell(Config const& config);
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
    void exit(int code);

    std::string title();
    std::optional<std::string> theme();
    double scale_factor();
    Position inner_position();
    Position outer_position();
    Size inner_size();
    Size outer_size();
    std::optional<Monitor> current_monitor();
    std::optional<Monitor> primary_monitor();
    std::vector<Monitor> monitors();
    Position cursor_position();
    bool is_always_on_top();
    bool is_decorated();
    bool is_enabled();
    bool is_focused();
    bool is_fullscreen();
    bool is_maximized();
    bool is_minimized();
    bool is_resizable();
    bool is_visible();

    void show();
    void hide();
    void close();
    void set_focus();
    void set_position(Position logical);
    void set_size(Size logical);
    void set_always_on_top(bool on);
    void set_ignore_cursor_events(bool ignore);
    void start_dragging();
    void toggle_maximize();
    // Moves the window to the top of the always-on-top band without activating, moving or
    // resizing it. Failures are ignored.
    void raise_without_activating();
    // The window's handle on this system (an X window id, an HWND), or 0 before it exists.
    uint64_t native_handle();
    // False once the pet window is gone (closed by the system). The calls that menus, the tray
    // and the topmost keeper make (show, hide, always-on-top, raise) then do nothing.
    bool has_window();

    // Every native menu of the program, pop-up or tray, reports the id of a chosen item here.
    using MenuHandler = std::function<void(std::string_view item_id)>;
    void set_menu_handler(MenuHandler handler);
    // Shows the menu at the pointer; it closes when an item is chosen or the user clicks away.
    void popup_menu(std::shared_ptr<NativeMenu> menu);

    // Tray icons, by id. add_tray shows a new icon whose left click (at its release) runs
    // on_left_click, unless the icon opens its menu on a left click. Where the desktop has no
    // tray the icon is kept and shown once a tray appears; a real failure to make it throws
    // std::runtime_error. The shell removes its tray icons when it ends.
    void add_tray(TrayIconState state, std::function<void()> on_left_click);
    std::optional<TrayIconState> tray(std::string_view id);
    // Shows the changed state of the icon with state.id; false when there is no such icon.
    bool update_tray(TrayIconState state);
    bool remove_tray(std::string_view id);
    // A menu's items changed: the tray icons showing it show it anew.
    void menus_changed();

    Position webview_position();
    Size webview_size();
    void send_event(std::string_view event, Json const& payload);

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

}
