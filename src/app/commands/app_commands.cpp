#include "app/commands/commands.hpp"
#include "core/config.hpp"
#include "shell/shell.hpp"

#include <set>

namespace mipo {

void add_app_commands(CommandTable& table, CommandContext& context)
{
    Config const& config = context.config;
    auto constant = [&](std::string name, Json value) {
        table[std::move(name)] = { {}, [value = std::move(value)](Json const&) { return value; } };
    };
    constant("app.name", std::string(config.identity.product_name));
    constant("app.version", std::string(config.identity.version));
    constant("app.identifier", std::string(config.identity.identifier));
    constant("app.shell_version", std::string(config.identity.version));
    // A build run from its folder is not an installed package.
    constant("app.bundle_type", nullptr);
    constant("app.supports_multiple_windows", true);

    table["app.default_window_icon"]
        = { {}, [&context](Json const&) {
               Image icon { icon_side, icon_side, { context.config.icon.begin(), context.config.icon.end() } };
               return Json(hold(context.shell.resources(), std::move(icon)));
           } };

    // The shell raises no application events on desktop systems, so a listener only needs an id
    // that can be removed again. A page that never removes them cannot hold more than a fixed
    // number.
    struct Listeners {
        std::set<uint32_t> ids;
        uint32_t last = 0;
    };
    static constexpr size_t max_listeners = 4096;
    auto listeners = std::make_shared<Listeners>();
    table["app.register_listener"] = { { { "event", ArgType::String } }, [listeners](Json const&) {
                                          if (listeners->ids.size() >= max_listeners)
                                              throw CommandError("too many listeners");
                                          listeners->ids.insert(++listeners->last);
                                          return Json(listeners->last);
                                      } };
    table["app.remove_listener"] = { { { "id", ArgType::Integer } }, [listeners](Json const& args) {
                                        auto id = to_id(args["id"]);
                                        if (!id || !listeners->ids.erase(*id))
                                            throw CommandError("no such listener");
                                        return Json();
                                    } };
}

}
