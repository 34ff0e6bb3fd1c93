#pragma once

namespace mipo {

class Shell;

// Runs once on the main thread when the run loop is ready and the pet window exists: the pet
// goes to the top of the always-on-top band, the application handle cell is filled, and the
// topmost keeper and the tray start. Throws on a failure that must stop start-up.
void run_startup_hook(Shell& shell);

}
