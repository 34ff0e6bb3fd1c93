#include "tray/tray.hpp"

#include "core/config.hpp"
#include "core/identity.hpp"
#include "shell/shell.hpp"
#include "tray/tray_actions.hpp"
#include "tray/tray_menu.hpp"

#include <stdexcept>

namespace mipo {

std::shared_ptr<NativeMenu> make_tray_menu()
{
    std::vector<NativeMenuItem> items;
    for (auto const& [id, text] : tray_menu_items()) {
        NativeMenuItem item;
        item.id = id;
        item.text = text;
        items.push_back(std::move(item));
    }
    auto menu = std::make_shared<NativeMenu>();
    menu->insert(0, std::move(items));
    return menu;
}

void build_tray(Shell& shell)
{
    auto menu = make_tray_menu();

    shell.set_menu_handler([&shell](std::string_view item_id) { perform(shell, menu_action(item_id)); });
    auto icon = application_icon();
    bool added = shell.add_tray(
        TrayIconState {
            .id = std::string(tray_id),
            .icon = Image { icon_side, icon_side, { icon.begin(), icon.end() } },
            .tooltip = std::string(identity.product_name),
            .title = {},
            .menu = std::move(menu),
            .menu_on_left_click = false,
            .visible = true,
        },
        [&shell] { perform(shell, MenuAction::Show); });
    if (!added)
        throw std::runtime_error("a tray icon with the id '" + std::string(tray_id) + "' exists");
}

}
