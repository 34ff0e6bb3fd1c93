/*
 * Registers three stand-alone commands, which report the foreground application, open a URL
 * outside the program and end the program with exit code 0. Each passes straight to one function
 * and adds no check beyond its argument rules.
 */
#include "app/commands/commands.hpp"
#include "foreground/foreground_lookup.hpp"
#include "open_url/open_url.hpp"
#include "shell/shell.hpp"

namespace mipo {

void add_own_commands(CommandTable& table, CommandContext& context)
{
    table["get_foreground_app"] = { {}, [](Json const&) { return get_foreground_app(); } };
    table["open_external_url"] = { { { "url", ArgType::String } }, [](Json const& args) {
                                      open_external_url(args["url"].get_ref<std::string const&>());
                                      return Json();
                                  } };
    table["quit_app"] = { {}, [&shell = context.shell](Json const&) {
                             shell.exit(0);
                             return Json();
                         } };
}

}
