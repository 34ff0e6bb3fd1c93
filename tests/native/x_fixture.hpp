#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Xlib's names stay in the fixture's own file: its macros (None, Status…) break GoogleTest.
struct _XDisplay;

namespace mipo::test {

using Display = ::_XDisplay;
using Window = unsigned long;
using Atom = unsigned long;

// A connection of the test's own that makes real top-level windows and asks the window manager
// to activate, minimize and stack them, as the user would through a taskbar.
class XFixture {
public:
    XFixture();
    ~XFixture();

    // False without a display or an EWMH window manager: the tests then skip.
    bool ready() const { return m_display && m_has_window_manager; }
    Display* display() const { return m_display; }

    struct WindowOptions {
        std::string title;
        std::string class_name = "MipoTest";
        long pid = 0; // _NET_WM_PID, none when 0
        std::vector<unsigned long> icon = {}; // _NET_WM_ICON, none when empty
        bool mapped = true;
        Window transient_for = 0; // a dialog of this window
    };
    // Creates the window and, when mapped, waits until the window manager shows it.
    Window open(WindowOptions const& spec);
    void close(Window window);

    void activate(Window window);
    void minimize(Window window);
    Window active_window();
    bool is_minimized(Window window);
    bool is_viewable(Window window);
    // The window manager's clients, bottom first.
    std::vector<Window> stacking();

    // The pointer and the keyboard, as the user moves and types (XTest).
    void move_pointer(int x, int y);
    void press_key(char const* key_name);
    // Where a shown pop-up menu window lies, if one is shown: x, y, width, height.
    std::optional<std::array<int, 4>> popup_menu_geometry();

    // Returns once the window manager has handled every request sent before: it turns a state
    // of `managed` over and waits to see it turned, which it does in the order of its requests.
    void settle(Window managed);

    // Polls `condition` for up to five seconds; the window manager answers in its own time.
    bool wait_for(std::function<bool()> const& condition);

private:
    Atom atom(char const* name);
    void send_to_root(Window window, char const* type, std::vector<long> data);
    std::vector<unsigned long> root_property(char const* name, Atom type);
    bool has_state(Window window, Atom state);

    Display* m_display = nullptr;
    bool m_has_window_manager = false;
    std::vector<Window> m_windows;
};

// A process that only sleeps, started from a copy of sleep(1) named `name`, so that a window can
// name it as its owner.
class NamedProcess {
public:
    NamedProcess(std::filesystem::path const& folder, std::string const& name);
    ~NamedProcess();
    long pid() const { return m_pid; }
    // Ends the process and waits for it, so that its pid names no process any more.
    void end();

private:
    long m_pid = 0;
};

// ARGB pixels of one colour in _NET_WM_ICON form: width, height, then the pixels.
std::vector<unsigned long> icon_of(unsigned width, unsigned height, unsigned long argb);

// A fresh folder under the system's temporary folder, removed with the object.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    std::filesystem::path const& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

}
