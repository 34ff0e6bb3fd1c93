#include "topmost/topmost_keeper.hpp"

#include "app/app_handle.hpp"
#include "app/reassert_topmost.hpp"
#include "platform/shell.hpp"

namespace mipo {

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
