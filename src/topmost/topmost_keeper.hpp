#pragma once

#include <cstdint>
#include <functional>

namespace mipo {

// Receives each foreground change on the keeper's thread, with the native handle of the window
// now in front. It only hands the change on (to the main thread) and never touches a window.
using ForegroundChangePoster = std::function<void(uint64_t window)>;

// Platform: starts the detached "mipo-topmost" thread that watches the system's foreground
// changes of other programs' windows for the rest of the process and reports each to
// post_change. False when the thread cannot be created. When the system gives no such events
// the thread ends quietly and the pet keeps only its always-on-top flag.
bool start_foreground_thread(ForegroundChangePoster post_change);

// Starts the keeper: each foreground change becomes one task on the main thread, posted through
// the application handle cell. Throws std::runtime_error("failed to start topmost foreground
// hook") when the thread cannot be created.
void start_foreground_hook();

// Main thread: one foreground change, carrying the native handle of the window now in front.
// The pet goes back on top unless it is itself that window.
void on_foreground_change(uint64_t foreground_window);

}
