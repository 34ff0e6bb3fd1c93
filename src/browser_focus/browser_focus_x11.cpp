// Finds the companion site's browser window among the window manager's clients, top first, and
// asks the window manager to bring it forward, as a taskbar would.
#include "browser_focus/browser_focus.hpp"
#include "browser_focus/companion_window.hpp"
#include "platform/linux/x11_connection.hpp"

#include <cstdlib>

namespace mipo {

namespace {

// Window titles are read up to this many bytes; a marker further in is not looked for.
constexpr uint32_t title_limit = 2048;

std::string class_name(XConnection& x, xcb_window_t window)
{
    // WM_CLASS is the instance name, a zero byte, the class name and another zero byte.
    auto text = x.bytes(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 512).value_or("");
    auto start = text.find('\0');
    if (start == text.npos)
        return {};
    auto name = text.substr(start + 1);
    return name.substr(0, name.find('\0'));
}

std::optional<std::string> title(XConnection& x, xcb_window_t window)
{
    if (auto name = x.bytes(window, x.atom("_NET_WM_NAME"), x.atom("UTF8_STRING"), title_limit))
        return name;
    // The markers are ASCII, which every encoding of WM_NAME keeps as it is.
    return x.bytes(window, XCB_ATOM_WM_NAME, XCB_ATOM_ANY, title_limit);
}

bool is_minimized(XConnection& x, xcb_window_t window)
{
    return x.item(window, x.atom("WM_STATE"), x.atom("WM_STATE")) == wm_state_iconic;
}

// Visible as the user sees it: shown on the screen, or minimized (a window manager unmaps a
// minimized window, but the user still has it). Withdrawn windows are neither.
bool is_visible(XConnection& x, xcb_window_t window) { return x.is_viewable(window) || is_minimized(x, window); }

bool is_companion_window(XConnection& x, xcb_window_t window)
{
    if (!is_visible(x, window) || !is_browser_class(class_name(x, window)))
        return false;
    auto name = title(x, window);
    return name && shows_companion_site(*name);
}

}

void focus_companion_browser()
{
    XConnection* x = this_thread_x();
    if (!x)
        return;
    // The window manager lists its clients from the bottom of the stacking order up.
    auto clients = x->items(x->root(), x->atom("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW, 4096);
    for (auto it = clients.rbegin(); it != clients.rend(); ++it) {
        xcb_window_t window = *it;
        if (!is_companion_window(*x, window))
            continue;
        // Mapping a minimized window asks the window manager to restore it (ICCCM 4.1.4).
        if (is_minimized(*x, window))
            std::free(xcb_request_check(x->get(), xcb_map_window_checked(x->get(), window)));
        // Source 2: the request comes on the user's behalf, like a taskbar's, so the window
        // manager's focus-stealing rules for applications do not hold it back.
        x->send_root_message(window, x->atom("_NET_ACTIVE_WINDOW"), { 2, XCB_CURRENT_TIME, 0 });
        return;
    }
}

}
