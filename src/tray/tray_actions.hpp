#pragma once

#include "tray/tray_menu.hpp"

namespace mipo {

class Shell;

// Runs a menu action on the main thread: show brings the pet back on top of every window, hide
// hides it, quit ends the program with exit code 0.
void perform(Shell& shell, MenuAction action);

}
