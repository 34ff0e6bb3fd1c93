#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mipo {

// A connection to the X server for the one thread that uses it. Every request answers for itself:
// a window that vanishes between two requests gives an empty answer instead of reaching a
// process-wide error handler (which GDK owns in the program).
class XConnection {
public:
    XConnection();
    ~XConnection();
    XConnection(XConnection const&) = delete;
    XConnection& operator=(XConnection const&) = delete;

    // False when the display cannot be reached or the connection broke.
    bool ok() const;
    xcb_connection_t* get() const { return m_connection; }
    xcb_window_t root() const { return m_root; }

    xcb_atom_t atom(std::string_view name);

    // A property of 32-bit items (CARDINAL, WINDOW…) of the given type, at most max_items of them;
    // empty when the window or the property is missing or has another type.
    std::vector<uint32_t> items(xcb_window_t window, xcb_atom_t property, xcb_atom_t type, uint32_t max_items);
    std::optional<uint32_t> item(xcb_window_t window, xcb_atom_t property, xcb_atom_t type);
    // A property of bytes of the given type (XCB_ATOM_ANY for any), at most max_bytes of them.
    std::optional<std::string> bytes(xcb_window_t window, xcb_atom_t property, xcb_atom_t type, uint32_t max_bytes);

    // Whether the window is mapped and shown on the screen.
    bool is_viewable(xcb_window_t window);

    // Sends an EWMH client message to the root window, as pagers and taskbars do.
    void send_root_message(xcb_window_t window, xcb_atom_t type, std::initializer_list<uint32_t> data);

private:
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
    std::vector<std::pair<std::string, xcb_atom_t>> m_atoms;
};

// The calling thread's own connection, opened on first use and opened again after it broke.
// Nothing when no display can be reached.
XConnection* this_thread_x();

// Values of the WM_STATE property (ICCCM 4.1.3.1).
inline constexpr uint32_t wm_state_iconic = 3;

}
