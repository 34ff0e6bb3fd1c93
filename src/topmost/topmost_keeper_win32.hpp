#pragma once

#include <cstdint>
#include <functional>

namespace mipo {

// Receives each foreground change on the hook thread, with the handle of the window now in
// front. It only hands the change on (to the main thread) and never touches a window itself.
using ForegroundChangePoster = std::function<void(uint64_t window)>;

// Starts the detached "mipo-topmost" thread: it hooks the system's foreground-change event for
// the windows of other processes and runs the message loop through which the system delivers
// it, for the rest of the process. False when the thread cannot be created. When the system
// refuses the hook the thread ends quietly and the pet keeps only its always-on-top flag.
bool start_foreground_thread(ForegroundChangePoster post_change);

}
