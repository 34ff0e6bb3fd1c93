#pragma once

#include <span>
#include <string_view>

namespace mipo {

inline constexpr std::string_view tray_id = "zindra-mipo-tray";

struct MenuItem {
    std::string_view id;
    std::string_view text;
};

// The tray's menu, top to bottom.
std::span<const MenuItem> tray_menu_items();

// The check item that only the program's own tray icon adds to those items, just above "Quit":
// its mark shows whether the program starts at login, and choosing it turns that over. It acts
// only in that menu, so that a page cannot offer an item that turns starting at login on.
inline constexpr MenuItem autostart_menu_item { "autostart", "Start at login" };

enum class MenuAction {
    None,
    Show,
    Hide,
    Quit,
};

// What an activated menu item does. Every native menu of the program reports here, so the pet's
// context menu items "hide" and "quit" act natively too. Ids are compared byte for byte.
MenuAction menu_action(std::string_view item_id);

}
