#pragma once

#include <windows.h>

namespace mipo {

// The Windows half of reassert_topmost: moves the window to the top of the topmost band without
// activating, moving or resizing it. A refusal is ignored, as the pet has nothing better to do.
void raise_without_activating(HWND window);

}
