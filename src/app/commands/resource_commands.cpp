#include "app/commands/commands.hpp"
#include "shell/shell.hpp"

namespace mipo {

void add_resource_commands(CommandTable& table, CommandContext& context)
{
    // Any resource the page holds, whatever its kind, is freed by its id.
    table["resources.close"] = { { { "rid", ArgType::Integer } }, [&shell = context.shell](Json const& args) {
                                    if (!shell.close_resource(resource_id(args["rid"])))
                                        throw CommandError("no resource with the id " + args["rid"].dump());
                                    return Json();
                                } };
}

}
