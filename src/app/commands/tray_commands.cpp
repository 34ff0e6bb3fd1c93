#include "app/commands/commands.hpp"
#include "app/resources.hpp"
#include "platform/shell.hpp"
#include "tray/native_menu.hpp"

#include <map>

namespace mipo {

namespace {

// The tray icons by the number the UI holds them by. An icon the program made itself gets a
// number when the UI first asks for it by its id.
struct TrayTable {
    std::map<uint32_t, std::string> ids;
    uint32_t last_rid = 0;

    uint32_t rid_for(std::string const& id)
    {
        for (auto const& [rid, each] : ids) {
            if (each == id)
                return rid;
        }
        ids.emplace(++last_rid, id);
        return last_rid;
    }
};

bool given(Json const& args, char const* name) { return args.contains(name) && !args[name].is_null(); }

}

void add_tray_commands(CommandTable& table, CommandContext& context, std::shared_ptr<MenuTable> menus)
{
    Shell& shell = context.shell;
    ResourceTable& resources = context.resources;
    auto trays = std::make_shared<TrayTable>();
    auto const rid = ArgSpec { "rid", ArgType::Integer };

    auto image_of = [&resources](Json const& value) {
        auto const* image = resources.image(value.get<uint32_t>());
        if (!image)
            throw CommandError("no image with that id");
        return *image;
    };
    auto state_of = [&shell, trays](Json const& args) {
        auto it = trays->ids.find(args["rid"].get<uint32_t>());
        auto state = it == trays->ids.end() ? std::nullopt : shell.tray(it->second);
        if (!state)
            throw CommandError("no tray icon with that id");
        return *state;
    };
    // Every setter reads the icon's state, changes one part and hands it back.
    auto setter = [&](std::string name, ArgSpec value, auto set) {
        table[std::move(name)] = { { rid, value }, [&shell, state_of, set](Json const& args) {
                                      TrayIconState state = state_of(args);
                                      set(state, args);
                                      shell.update_tray(std::move(state));
                                      return Json();
                                  } };
    };

    table["tray.new"] = { { { "id", ArgType::String, true }, { "icon", ArgType::Integer, true },
                              { "tooltip", ArgType::String, true }, { "title", ArgType::String, true },
                              { "menu", ArgType::Integer, true }, { "showMenuOnLeftClick", ArgType::Boolean, true } },
        [&shell, trays, menus, image_of](Json const& args) {
            TrayIconState state;
            state.id
                = given(args, "id") ? args["id"].get<std::string>() : "tray-" + std::to_string(trays->last_rid + 1);
            if (shell.tray(state.id))
                throw CommandError("a tray icon with the id '" + state.id + "' exists");
            if (given(args, "icon"))
                state.icon = image_of(args["icon"]);
            if (given(args, "menu"))
                state.menu = menus->at(args["menu"].get<uint32_t>());
            state.tooltip = given(args, "tooltip") ? args["tooltip"].get<std::string>() : "";
            state.title = given(args, "title") ? args["title"].get<std::string>() : "";
            state.menu_on_left_click = given(args, "showMenuOnLeftClick") && args["showMenuOnLeftClick"].get<bool>();
            try {
                // The UI hears nothing from its icons: their menus act through the menu handler.
                shell.add_tray(state, [] {});
            } catch (std::runtime_error const& error) {
                throw CommandError(error.what());
            }
            return Json(trays->rid_for(state.id));
        } };
    table["tray.get_by_id"] = { { { "id", ArgType::String } }, [&shell, trays](Json const& args) {
                                   auto id = args["id"].get<std::string>();
                                   return shell.tray(id) ? Json(trays->rid_for(id)) : Json();
                               } };
    table["tray.remove_by_id"] = { { { "id", ArgType::String } }, [&shell, trays](Json const& args) {
                                      auto id = args["id"].get<std::string>();
                                      if (!shell.remove_tray(id))
                                          throw CommandError("no tray icon with the id '" + id + "'");
                                      std::erase_if(trays->ids, [&](auto const& entry) { return entry.second == id; });
                                      return Json();
                                  } };

    setter("tray.set_icon", { "icon", ArgType::Integer, true }, [image_of](TrayIconState& state, Json const& args) {
        state.icon = given(args, "icon") ? std::optional(image_of(args["icon"])) : std::nullopt;
    });
    setter("tray.set_menu", { "menu", ArgType::Integer, true }, [menus](TrayIconState& state, Json const& args) {
        state.menu = given(args, "menu") ? menus->at(args["menu"].get<uint32_t>()) : nullptr;
    });
    setter("tray.set_tooltip", { "tooltip", ArgType::String, true }, [](TrayIconState& state, Json const& args) {
        state.tooltip = given(args, "tooltip") ? args["tooltip"].get<std::string>() : "";
    });
    setter("tray.set_title", { "title", ArgType::String, true }, [](TrayIconState& state, Json const& args) {
        state.title = given(args, "title") ? args["title"].get<std::string>() : "";
    });
    setter("tray.set_visible", { "visible", ArgType::Boolean },
        [](TrayIconState& state, Json const& args) { state.visible = args["visible"].get<bool>(); });
    setter("tray.set_show_menu_on_left_click", { "value", ArgType::Boolean },
        [](TrayIconState& state, Json const& args) { state.menu_on_left_click = args["value"].get<bool>(); });
    // Icons travel to the tray as pixels, so no folder for icon files is needed; template icons
    // exist on other systems only. The icon must exist all the same.
    setter("tray.set_temp_dir_path", { "path", ArgType::String, true }, [](TrayIconState&, Json const&) {});
    setter("tray.set_icon_as_template", { "value", ArgType::Boolean }, [](TrayIconState&, Json const&) {});
    table["tray.set_icon_with_as_template"]
        = { { rid, { "icon", ArgType::Integer, true }, { "asTemplate", ArgType::Boolean } },
              [&shell, state_of, image_of](Json const& args) {
                  TrayIconState state = state_of(args);
                  state.icon = given(args, "icon") ? std::optional(image_of(args["icon"])) : std::nullopt;
                  shell.update_tray(std::move(state));
                  return Json();
              } };
}

}
