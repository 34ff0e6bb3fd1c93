// Starting the topmost keeper on Windows: each foreground change becomes one task on the main
// thread, posted through the application handle.
#include "app/app_handle.hpp"
#include "platform/shell.hpp"
#include "topmost/topmost_keeper.hpp"
#include "topmost/topmost_keeper_win32.hpp"

#include <stdexcept>

namespace mipo {

void start_foreground_hook()
{
    bool started = start_foreground_thread([](uint64_t window) {
        // Before the handle cell is filled there is no main thread to post to; the change is dropped.
        if (Shell* shell = app_handle())
            shell->post([window] { on_foreground_change(window); });
    });
    if (!started)
        throw std::runtime_error("failed to start topmost foreground hook");
}

}
