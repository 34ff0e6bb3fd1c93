#pragma once

namespace mipo {

class Shell;

// Puts the pet window back on top of every other always-on-top window without activating,
// moving or resizing it. Every failure on the way is ignored. Main thread only.
void reassert_topmost(Shell& shell);

}
