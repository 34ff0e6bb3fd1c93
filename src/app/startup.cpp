#include "app/startup.hpp"

#include "shell/app_handle.hpp"
#include "topmost/reassert_topmost.hpp"
#include "topmost/topmost_keeper.hpp"
#include "tray/tray.hpp"

namespace mipo {

void run_startup_hook(Shell& shell)
{
    reassert_topmost(shell);
    // The keeper's thread reads the handle cell, so the cell is filled before the thread exists.
    fill_app_handle(shell);
    start_foreground_hook();
    build_tray(shell);
}

}
