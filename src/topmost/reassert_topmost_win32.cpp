/*
 * Raises a window with SetWindowPos; the flags cancel the zero position and size.
 */
#include "topmost/reassert_topmost_win32.hpp"

namespace mipo {

void raise_without_activating(HWND window)
{
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
}

}
