/*
 * Lets the page create, find, change and remove tray icons. The shell keeps each icon's state
 * under a text id, and the resource table holds handles that carry this id, so a rid leads to a
 * handle and the handle to a state. Changes work on a copy: the state is fetched, one part of it
 * is replaced and the whole is handed back to the shell. Looking up and removing by id go to the
 * shell directly, without a rid.
 */
#include "app/commands/commands.hpp"
#include "shell/shell.hpp"

namespace mipo {

namespace {

// Treats a missing argument and a null one alike. contains is tested first because an absent key
// must not be read from a const Json.
bool given(Json const& args, char const* name) { return args.contains(name) && !args[name].is_null(); }

}

void add_tray_commands(CommandTable& table, CommandContext& context)
{
    Shell& shell = context.shell;
    ResourceTable& resources = shell.resources();
    auto const rid = ArgRule { "rid", ArgType::Integer };

    // An icon is kept at the largest size a tray draws it, not at the image's own.
    auto image_of = [&resources](Json const& value) {
        return scaled_to_fit(image_arg(resources, value), max_icon_side, max_icon_side);
    };
    auto state_of = [&shell, &resources](Json const& args) {
        // Either step can fail: the rid may name no tray handle, or the shell may no longer know
        // the handle's icon. Both end in the same error. The state is returned by value, so
        // editing it shows no effect until update_tray gets it.
        auto const* handle = resources.tray(resource_id(args["rid"]));
        auto state = handle ? shell.tray(handle->id) : std::nullopt;
        if (!state)
            throw CommandError("no tray icon with that id");
        return *state;
    };
    // Every setter reads the icon's state, changes one part and hands it back.
    auto setter = [&](std::string name, ArgRule value, auto set) {
        table[std::move(name)] = { { rid, value }, [&shell, state_of, set](Json const& args) {
                                      TrayIconState state = state_of(args);
                                      set(state, args);
                                      // If set throws, for example because a menu id is unknown,
                                      // this is not reached and the icon keeps its old state.
                                      shell.update_tray(std::move(state));
                                      return Json();
                                  } };
    };

    table["tray.new"] = { { { "id", ArgType::String, true }, { "icon", ArgType::Integer, true },
                              { "tooltip", ArgType::String, true }, { "title", ArgType::String, true },
                              { "menu", ArgType::Integer, true }, { "showMenuOnLeftClick", ArgType::Boolean, true } },
        [&shell, &resources, image_of, unnamed = std::make_shared<uint32_t>(0)](Json const& args) {
            TrayIconState state;
            // The first icon without an id becomes "tray-1", the next "tray-2". The counter sits
            // behind a shared pointer so that copies of this lambda count on together. A number is
            // used up even when the call fails later: if the page has already named an icon
            // "tray-1", this call is refused and the next one tries "tray-2".
            state.id = given(args, "id") ? args["id"].get<std::string>() : "tray-" + std::to_string(++*unnamed);
            if (shell.tray(state.id))
                throw CommandError("a tray icon with the id '" + state.id + "' exists");
            // Icon and menu are looked up before a handle is made, so a lookup that throws leaves
            // nothing to undo.
            if (given(args, "icon"))
                state.icon = image_of(args["icon"]);
            if (given(args, "menu"))
                state.menu = menu_arg(resources, args["menu"]);
            state.tooltip = given(args, "tooltip") ? args["tooltip"].get<std::string>() : "";
            state.title = given(args, "title") ? args["title"].get<std::string>() : "";
            // The && stops at a missing or null value, so the default is false and get<bool> is
            // not tried on null.
            state.menu_on_left_click = given(args, "showMenuOnLeftClick") && args["showMenuOnLeftClick"].get<bool>();
            // Made before the icon is added, while state still has its id; the next step moves the
            // state away.
            auto handle = hold(resources, TrayHandle { state.id });
            try {
                // The UI hears nothing from its icons: their menus act through the menu handler.
                shell.add_tray(std::move(state), [] {});
            } catch (std::runtime_error const& error) {
                // Takes the handle back out, so the page is not left with an id for an icon that
                // was never added.
                resources.take(handle);
                throw CommandError(error.what());
            }
            return Json(handle);
        } };
    // An icon the program made itself gets an id when the page first asks for it.
    table["tray.get_by_id"] = { { { "id", ArgType::String } }, [&shell, &resources](Json const& args) {
                                   auto id = args["id"].get<std::string>();
                                   // An unknown id answers null here, while tray.remove_by_id
                                   // treats it as an error.
                                   if (!shell.tray(id))
                                       return Json();
                                   // A handle already held is used again, so asking twice gives
                                   // the same rid and adds nothing to the table.
                                   auto held = resources.id_of_tray(id);
                                   return Json(held ? *held : hold(resources, TrayHandle { id }));
                               } };
    table["tray.remove_by_id"] = { { { "id", ArgType::String } }, [&shell](Json const& args) {
                                      auto id = args["id"].get<std::string>();
                                      if (!shell.remove_tray(id))
                                          throw CommandError("no tray icon with the id '" + id + "'");
                                      return Json();
                                  } };

    setter("tray.set_icon", { "icon", ArgType::Integer, true }, [image_of](TrayIconState& state, Json const& args) {
        // Missing or null takes the icon's image away and does not keep the old one.
        state.icon = given(args, "icon") ? std::optional(image_of(args["icon"])) : std::nullopt;
    });
    setter("tray.set_menu", { "menu", ArgType::Integer, true }, [&resources](TrayIconState& state, Json const& args) {
        // Missing or null detaches the menu from the icon.
        state.menu = given(args, "menu") ? menu_arg(resources, args["menu"]) : nullptr;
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
    // The empty function leaves the state as it was, but setter still looks up the rid and hands
    // the same state back.
    setter("tray.set_icon_as_template", { "value", ArgType::Boolean }, [](TrayIconState&, Json const&) {});
    // Written out because setter takes one value rule and this command has two. It does what
    // tray.set_icon does; asTemplate is required but has no effect.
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
