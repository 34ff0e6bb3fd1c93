#include "tray/tray.hpp"

#include "autostart/autostart.hpp"
#include "core/config.hpp"
#include "core/identity.hpp"
#include "shell/shell.hpp"
#include "tray/tray_actions.hpp"
#include "tray/tray_menu.hpp"

#include <algorithm>
#include <stdexcept>

namespace mipo {

namespace {

// The system keeps the setting and the user may change it elsewhere, so the mark is read from
// the system each time the menu opens.
void show_autostart(NativeMenu& menu)
{
    auto const& items = menu.items();
    auto it = std::ranges::find(items, autostart_menu_item.id, &NativeMenuItem::id);
    bool on = autostart_enabled();
    if (it == items.end() || it->checked == on)
        return;
    menu.change(autostart_menu_item.id, [on](NativeMenuItem& item) { item.checked = on; });
}

}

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
    NativeMenuItem autostart;
    autostart.id = autostart_menu_item.id;
    autostart.text = autostart_menu_item.text;
    autostart.checked = autostart_enabled();
    menu->insert(menu->items().size() - 1, { std::move(autostart) });
    // The menu's revision when its mark last showed the system's setting. Nothing else can
    // change this menu, so a later revision means its item was chosen, which turned the mark.
    auto synced = std::make_shared<uint32_t>(menu->revision());
    menu->set_on_open([synced](NativeMenu& opening) {
        show_autostart(opening);
        *synced = opening.revision();
    });

    shell.set_menu_handler([&shell, menu, synced](std::string_view item_id) {
        if (item_id != autostart_menu_item.id)
            perform(shell, menu_action(item_id));
        else if (menu->revision() != *synced)
            set_autostart(menu->item(autostart_menu_item.id).checked.value_or(false));
        // After a failed change the mark goes back to what the system has.
        if (menu->opening())
            shell.menus_changed();
    });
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
