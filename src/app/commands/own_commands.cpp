#include "app/commands/commands.hpp"
#include "platform/shell.hpp"

namespace mipo {

void add_own_commands(CommandTable& table, CommandContext& context)
{
    table["quit_app"] = { {}, [&shell = context.shell](Json const&) {
                             shell.exit(0);
                             return Json();
                         } };
}

}
