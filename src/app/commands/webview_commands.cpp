/*
 * Answers the page's questions about its webview. The list of webviews holds just the window label
 * from the configuration, while position and size are read from the shell at each request and sent
 * as objects with x and y or width and height. The commands take no arguments and change nothing.
 */
#include "app/commands/commands.hpp"
#include "core/config.hpp"
#include "shell/shell.hpp"

namespace mipo {

void add_webview_commands(CommandTable& table, CommandContext& context)
{
    Shell& shell = context.shell;
    Config const& config = context.config;
    table["webview.get_all_webviews"] = { {}, [&config](Json const&) { return Json::array({ config.window.label }); } };
    table["webview.position"] = { {}, [&shell](Json const&) {
                                     auto p = shell.webview_position();
                                     return Json { { "x", p.x }, { "y", p.y } };
                                 } };
    table["webview.size"] = { {}, [&shell](Json const&) {
                                 auto s = shell.webview_size();
                                 return Json { { "width", s.width }, { "height", s.height } };
                             } };
    // Developer tools are off in the product, so toggling them does nothing.
    table["webview.toggle_devtools"] = { {}, [](Json const&) { return Json(); } };
}

}
