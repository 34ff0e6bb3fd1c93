#include "topmost/topmost_keeper.hpp"

#include "shell/app_handle.hpp"
#include "shell/shell.hpp"
#include "topmost/reassert_topmost.hpp"

#include <stdexcept>

namespace mipo {

void start_foreground_hook()
{
    // Before the cell is filled, or once the shell has ended, a change is dropped.
    bool started
        = start_foreground_thread([](uint64_t window) { post_to_app([window] { on_foreground_change(window); }); });
    if (!started)
        throw std::runtime_error("failed to start topmost foreground hook");
}

void on_foreground_change(uint64_t foreground_window)
{
    Shell* shell = app_handle();
    if (!shell || !shell->has_window())
        return;
    // The pet in front needs no raise; anything else may have covered it.
    if (shell->native_handle() == foreground_window)
        return;
    reassert_topmost(*shell);
}

}
