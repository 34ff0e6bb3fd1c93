/*
 * Sets the always-on-top flag, then raises the window without activating it.
 */
#include "topmost/reassert_topmost.hpp"

#include "shell/shell.hpp"

namespace mipo {

void reassert_topmost(Shell& shell)
{
    shell.set_always_on_top(true);
    shell.raise_without_activating();
}

}
