#pragma once

namespace mipo {

class Shell;

// A process-wide cell holding the running application. The start-up hook fills it once, before
// the topmost keeper's thread exists; the keeper reads it from its callback and does nothing
// while it is empty. It is never emptied.
void fill_app_handle(Shell& shell);
Shell* app_handle();

}
