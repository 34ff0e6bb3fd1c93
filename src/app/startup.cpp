#include "app/startup.hpp"

#include "app/app_handle.hpp"
#include "app/reassert_topmost.hpp"

namespace mipo {

void run_startup_hook(Shell& shell)
{
    reassert_topmost(shell);
    fill_app_handle(shell);
    // The topmost keeper starts here, once the handle cell is filled, and the tray is built
    // after it; a failure of either is thrown from here and ends start-up.
}

}
