#pragma once

#include <functional>

namespace mipo {

class Shell;

// A process-wide cell holding the running application. The start-up hook fills it once, before
// the topmost keeper's thread exists; the shell empties it as it ends, while the keeper's thread
// lives on until the process ends.
void fill_app_handle(Shell& shell);
// Empties the cell if it holds this shell; waits for a post_to_app() in progress to finish.
void empty_app_handle(Shell& shell);
// Posts the task to the application's main thread, from any thread. False, and the task is
// dropped, while the cell is empty.
bool post_to_app(std::function<void()> task);
// The running application, for work already on the main thread; nothing while the cell is empty.
Shell* app_handle();

}
