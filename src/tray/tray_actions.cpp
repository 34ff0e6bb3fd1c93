/*
 * Turns a menu action into calls on the shell; None, which menu_action() gives for an unknown id,
 * does nothing.
 */
#include "tray/tray_actions.hpp"

#include "shell/shell.hpp"
#include "topmost/reassert_topmost.hpp"

namespace mipo {

void perform(Shell& shell, MenuAction action)
{
    switch (action) {
    case MenuAction::Show:
        shell.show();
        reassert_topmost(shell);
        break;
    case MenuAction::Hide:
        shell.hide();
        break;
    case MenuAction::Quit:
        shell.exit(0);
        break;
    case MenuAction::None:
        break;
    }
}

}
