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
