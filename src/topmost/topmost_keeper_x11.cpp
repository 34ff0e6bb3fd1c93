// The keeper's thread on X11: the window manager announces every change of the active window on
// the root window's _NET_ACTIVE_WINDOW, and the thread hears it on a connection of its own.
#include "topmost/topmost_keeper.hpp"

#include "platform/linux/x11_connection.hpp"
#include "platform/system_callback.hpp"

#include <pthread.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

namespace mipo {

namespace {

void watch_active_window(ForegroundChangePoster const& post_change)
{
    XConnection x;
    if (!x.ok())
        return; // No display for the keeper: the pet keeps only its always-on-top flag.
    xcb_atom_t active = x.atom("_NET_ACTIVE_WINDOW"), pid = x.atom("_NET_WM_PID");
    uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    std::free(
        xcb_request_check(x.get(), xcb_change_window_attributes_checked(x.get(), x.root(), XCB_CW_EVENT_MASK, &mask)));
    auto const own_pid = static_cast<uint32_t>(getpid());

    while (xcb_generic_event_t* event = xcb_wait_for_event(x.get())) {
        bool changed = (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY
            && reinterpret_cast<xcb_property_notify_event_t*>(event)->atom == active;
        std::free(event);
        if (!changed)
            continue;
        auto window = x.item(x.root(), active, XCB_ATOM_WINDOW);
        // Nothing active, or one of the program's own windows (the pet after a click): nothing to do.
        if (!window || *window == XCB_WINDOW_NONE || x.item(*window, pid, XCB_ATOM_CARDINAL) == own_pid)
            continue;
        post_change(*window);
    }
}

}

bool start_foreground_thread(ForegroundChangePoster post_change)
{
    auto* poster = new ForegroundChangePoster(std::move(post_change));
    pthread_t thread;
    int failed = pthread_create(
        &thread, nullptr,
        [](void* data) -> void* {
            run_system_callback([&] {
                std::unique_ptr<ForegroundChangePoster> post_change(static_cast<ForegroundChangePoster*>(data));
                pthread_setname_np(pthread_self(), "mipo-topmost");
                watch_active_window(*post_change);
            });
            return nullptr;
        },
        poster);
    if (failed) {
        delete poster;
        return false;
    }
    // Nobody waits for the keeper: it ends with the process.
    pthread_detach(thread);
    return true;
}

}
