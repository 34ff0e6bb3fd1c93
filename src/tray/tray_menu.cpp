/*
 * Lists the tray's basic items and maps their ids to actions.
 */
#include "tray/tray_menu.hpp"

namespace mipo {

namespace {

// Order matters: build_tray() inserts its autostart item just before the last entry, here Quit.
constexpr MenuItem items[] = {
    { "show", "Show" },
    { "hide", "Hide" },
    { "quit", "Quit" },
};

}

std::span<const MenuItem> tray_menu_items() { return items; }

MenuAction menu_action(std::string_view item_id)
{
    if (item_id == "show")
        return MenuAction::Show;
    if (item_id == "hide")
        return MenuAction::Hide;
    if (item_id == "quit")
        return MenuAction::Quit;
    return MenuAction::None;
}

}
