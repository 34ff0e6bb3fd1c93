#include "app/commands/commands.hpp"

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
    return table;
}

}
