#pragma once

#include <cstdint>

namespace mipo {

// Platform: starts the "mipo-topmost" thread that watches foreground changes of other
// programs' windows and posts on_foreground_change for each to the main thread through the
// application handle cell. Throws std::runtime_error("failed to start topmost foreground hook")
// when the thread cannot be created.
void start_foreground_hook();

// Main thread: one foreground change, carrying the native handle of the window now in front.
// The pet goes back on top unless it is itself that window.
void on_foreground_change(uint64_t foreground_window);

}
