#include "app/commands/commands.hpp"
#include "tray/native_menu.hpp"

namespace mipo {

CommandTable make_commands(CommandContext& context)
{
    CommandTable table;
    add_own_commands(table, context);
    add_window_commands(table, context);
    add_app_commands(table, context);
    add_event_commands(table, context);
    add_image_commands(table, context);
    add_path_commands(table, context);
    add_webview_commands(table, context);
    auto menus = std::make_shared<MenuTable>();
    add_menu_commands(table, context, menus);
    add_tray_commands(table, context, menus);
    return table;
}

}
