#pragma once

#include "core/json.hpp"
#include "core/native_menu.hpp"
#include "core/tray_icon.hpp"
#include "shell/geometry.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mipo {

struct Config;

// What a backend reports to the shell front, always on the main thread.
struct ShellEvents {
    // A bridge request from the pet's own document; answers the reply text.
    std::function<std::string(std::string_view request)> on_request;
    std::function<void(Position physical)> on_moved;
    std::function<void(bool focused)> on_focus;
    // The pet window is gone (a system close): the program ends.
    std::function<void()> on_window_closed;
};

// One tray icon as the system shows it. It keeps the state it shows and goes away with the object.
class TrayBackend {
public:
    struct Handlers {
        std::function<void()> on_activate; // a left click that does not open the menu
        std::function<void()> on_context_menu; // the system asks the program to show the menu
        std::function<void(uint32_t tag)> on_menu_item; // an item of the icon's own menu chosen
    };

    virtual ~TrayBackend() = default;
    virtual TrayIconState const& state() const = 0;
    virtual void update(TrayIconState state) = 0;
    // The items of the state's menu changed.
    virtual void menu_changed() = 0;
};

// What one platform provides to the shell front: the run loop, the pet window and its webview,
// pop-up menus and tray icons, with no policy of its own. Positions and sizes it reports are
// physical pixels; set_position and set_size take logical ones. All calls but post() are made on
// the main thread.
class ShellBackend {
public:
    virtual ~ShellBackend() = default;

    // Creates the pet window from the configuration and starts loading the UI document.
    virtual void create_window(ShellEvents events) = 0;
    // Dispatches until stop_loop() is called.
    virtual void run_loop() = 0;
    virtual void stop_loop() = 0;
    // Runs the task on the main thread; callable from any thread.
    virtual void post(std::function<void()> task) = 0;
    // Calls tick on the main thread every period until it answers false.
    virtual void repeat(std::chrono::milliseconds period, std::function<bool()> tick) = 0;
    // Runs script in the pet's document (how events reach it).
    virtual void evaluate_script(std::string const& script) = 0;

    virtual std::string title() = 0;
    virtual std::optional<std::string> theme() = 0;
    virtual double scale_factor() = 0;
    virtual Position inner_position() = 0;
    virtual Position outer_position() = 0;
    virtual Size inner_size() = 0;
    virtual Size outer_size() = 0;
    virtual std::optional<Monitor> current_monitor() = 0;
    virtual std::optional<Monitor> primary_monitor() = 0;
    virtual std::vector<Monitor> monitors() = 0;
    virtual Position cursor_position() = 0;
    virtual bool is_always_on_top() = 0;
    virtual bool is_decorated() = 0;
    virtual bool is_enabled() = 0;
    virtual bool is_focused() = 0;
    virtual bool is_fullscreen() = 0;
    virtual bool is_maximized() = 0;
    virtual bool is_minimized() = 0;
    virtual bool is_resizable() = 0;
    virtual bool is_visible() = 0;
    virtual Position webview_position() = 0;
    virtual Size webview_size() = 0;
    // The window's handle on this system (an X window id, an HWND), or 0 while there is none.
    virtual uint64_t native_handle() = 0;
    virtual bool has_window() = 0;

    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void close() = 0;
    virtual void set_focus() = 0;
    virtual void set_position(Position logical) = 0;
    // Sizes reach the backend checked: finite, positive and within the shell's limit.
    virtual void set_size(Size logical) = 0;
    virtual void set_always_on_top(bool on) = 0;
    virtual void set_ignore_cursor_events(bool ignore) = 0;
    virtual void start_dragging() = 0;
    virtual void toggle_maximize() = 0;
    virtual void raise_without_activating() = 0;

    // Shows the menu at the pointer; the tag of a chosen item goes to on_chosen.
    virtual void popup_menu(std::shared_ptr<NativeMenu> menu, std::function<void(uint32_t tag)> on_chosen) = 0;
    // Shows a new tray icon. Where the desktop has no tray the icon is kept and shown once a tray
    // appears; a real failure to make it throws std::runtime_error.
    virtual std::unique_ptr<TrayBackend> make_tray(TrayIconState state, TrayBackend::Handlers handlers) = 0;
};

// The backend of the platform the program is built for.
std::unique_ptr<ShellBackend> make_shell_backend(Config const& config);

}
