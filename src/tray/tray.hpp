#pragma once

#include <memory>

namespace mipo {

class Shell;
class NativeMenu;

// A new menu with the tray's items: Show, Hide, Quit.
std::shared_ptr<NativeMenu> make_tray_menu();

// Builds the program's tray icon "zindra-mipo-tray" with its Show, Hide, "Start at login", Quit
// menu and makes the menu actions the handler of every native menu of the program, so the pet's
// own context menu acts natively too. A left click on the icon shows the pet on top of every window. Main thread;
// throws when the icon cannot be made on a desktop that has a tray.
void build_tray(Shell& shell);

}
