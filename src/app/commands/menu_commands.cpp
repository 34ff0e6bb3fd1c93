/*
 * Fills the command table with the operations a page can perform on native menus, each entry
 * pairing argument rules with a lambda that takes JSON and answers JSON. Menus live in the shell's
 * resource table under an integer rid, so a request first turns its rid into a menu and then reads
 * or changes it, naming items by id or by position. Two local helpers build the plain reads and
 * the changes; the second also tells the shell afterwards that menus have changed. Input these
 * commands refuse themselves is reported by throwing a CommandError.
 */
#include "app/commands/commands.hpp"
#include "core/native_menu.hpp"
#include "shell/shell.hpp"
#include "tray/tray.hpp"

namespace mipo {

namespace {

Json items_json(NativeMenu const& menu)
{
    // Starting from an array makes an empty menu answer [] and not null.
    Json out = Json::array();
    for (auto const& item : menu.items())
        out.push_back(to_json(item));
    return out;
}

size_t position_of(Json const& args, char const* name = "position")
{
    // Read as a signed number and tested before the cast, since -1 cast straight to size_t would
    // become a huge position. The upper end is not checked here: position 9 in a menu of 3 items
    // goes on to the menu itself.
    auto position = args[name].get<long long>();
    if (position < 0)
        throw CommandError("menu position out of range");
    return static_cast<size_t>(position);
}

}

void add_menu_commands(CommandTable& table, CommandContext& context)
{
    Shell& shell = context.shell;
    ResourceTable& resources = shell.resources();
    auto const rid = ArgRule { "rid", ArgType::Integer };
    auto const id = ArgRule { "id", ArgType::String };
    auto const items = ArgRule { "items", ArgType::Any };
    // The lookup runs anew for each request, so a rid is resolved against what the table holds at
    // that moment.
    auto menu_of = [&resources](Json const& args) { return menu_arg(resources, args["rid"]); };
    auto item_id = [](Json const& args) { return args["id"].get<std::string>(); };

    // A change to a menu's items: tray icons that show the menu show it anew.
    auto change = [&](std::string name, std::vector<ArgRule> specs, auto act) {
        specs.insert(specs.begin(), rid);
        // menu_of and act are captured by value because this lambda stays in the table after the
        // function has returned; the shell is captured by reference and must outlive the table.
        table[std::move(name)] = { std::move(specs), [&shell, menu_of, act](Json const& args) {
                                      Json answer = act(*menu_of(args), args);
                                      // Reached only when act returns, so a change that throws
                                      // sends no notice. The answer is built first and handed back
                                      // after the notice.
                                      shell.menus_changed();
                                      return answer;
                                  } };
    };
    // Built like change but without the notice to the shell; whatever read returns, a string, a
    // bool or ready JSON, is wrapped as Json.
    auto query = [&](std::string name, std::vector<ArgRule> specs, auto read) {
        specs.insert(specs.begin(), rid);
        table[std::move(name)]
            = { std::move(specs), [menu_of, read](Json const& args) { return Json(read(*menu_of(args), args)); } };
    };

    table["menu.new"] = { { { "items", ArgType::Any, true } }, [&resources](Json const& args) {
                             auto menu = std::make_shared<NativeMenu>();
                             // Missing and null both mean a menu without items. contains has to
                             // come first, because an absent key must not be read from a const
                             // Json.
                             if (args.contains("items") && !args["items"].is_null())
                                 menu->insert(0, menu_items_from_json(args["items"]));
                             return Json(hold(resources, std::move(menu)));
                         } };
    // The pet window has no menu bar, so the program's default menu is its tray menu.
    table["menu.create_default"]
        = { {}, [&resources](Json const&) { return Json(hold(resources, make_tray_menu())); } };

    query("menu.items", {}, [](NativeMenu const& menu, Json const&) { return items_json(menu); });
    query("menu.get", { id }, [item_id](NativeMenu const& menu, Json const& args) -> Json {
        auto const& all = menu.items();
        // The list is searched here so that an unknown id answers null and is no error.
        auto it = std::ranges::find(all, item_id(args), &NativeMenuItem::id);
        return it == all.end() ? Json() : to_json(*it);
    });
    query("menu.text", { id },
        [item_id](NativeMenu const& menu, Json const& args) { return menu.item(item_id(args)).text; });
    query("menu.is_enabled", { id },
        [item_id](NativeMenu const& menu, Json const& args) { return menu.item(item_id(args)).enabled; });
    query("menu.is_checked", { id }, [item_id](NativeMenu const& menu, Json const& args) {
        auto const& item = menu.item(item_id(args));
        // checked is optional: empty means the item has no check mark at all, which is not the
        // same as an unchecked false, so such an item is refused.
        if (!item.checked)
            throw CommandError("the item '" + item.id + "' has no check mark");
        return *item.checked;
    });

    change("menu.append", { items }, [](NativeMenu& menu, Json const& args) {
        // The current size is the place after the last item: with 3 items, the new ones start at
        // index 3.
        menu.insert(menu.items().size(), menu_items_from_json(args["items"]));
        return Json();
    });
    change("menu.prepend", { items }, [](NativeMenu& menu, Json const& args) {
        menu.insert(0, menu_items_from_json(args["items"]));
        return Json();
    });
    change("menu.insert", { items, { "position", ArgType::Integer } }, [](NativeMenu& menu, Json const& args) {
        // Both arguments are worked out before insert runs, so if either throws, for example for
        // position -1, the menu is untouched.
        menu.insert(position_of(args), menu_items_from_json(args["items"]));
        return Json();
    });
    change("menu.remove", { id }, [item_id](NativeMenu& menu, Json const& args) {
        menu.remove(item_id(args));
        return Json();
    });
    // Answers with the removed item as JSON, where menu.remove answers null.
    change("menu.remove_at", { { "position", ArgType::Integer } },
        [](NativeMenu& menu, Json const& args) { return to_json(menu.remove_at(position_of(args))); });
    change("menu.set_text", { id, { "text", ArgType::String } }, [item_id](NativeMenu& menu, Json const& args) {
        menu.change(item_id(args), [&](NativeMenuItem& item) { item.text = args["text"].get<std::string>(); });
        return Json();
    });
    change("menu.set_enabled", { id, { "value", ArgType::Boolean } }, [item_id](NativeMenu& menu, Json const& args) {
        menu.change(item_id(args), [&](NativeMenuItem& item) { item.enabled = args["value"].get<bool>(); });
        return Json();
    });
    change("menu.set_checked", { id, { "value", ArgType::Boolean } }, [item_id](NativeMenu& menu, Json const& args) {
        menu.change(item_id(args), [&](NativeMenuItem& item) {
            // Thrown before the assignment, so this command can switch a check mark but never give
            // one to an item that has none.
            if (!item.checked)
                throw CommandError("the item '" + item.id + "' has no check mark");
            item.checked = args["value"].get<bool>();
        });
        return Json();
    });
    change("menu.set_accelerator", { id, { "accelerator", ArgType::String, true } },
        [item_id](NativeMenu& menu, Json const& args) {
            // Missing or null leaves this empty, which clears the item's accelerator. Text that
            // does not parse is refused before the item is touched.
            std::optional<Accelerator> accelerator;
            if (args.contains("accelerator") && !args["accelerator"].is_null()) {
                auto text = args["accelerator"].get<std::string>();
                accelerator = parse_accelerator(text);
                if (!accelerator)
                    throw CommandError("'" + text + "' is not an accelerator");
            }
            menu.change(item_id(args), [&](NativeMenuItem& item) { item.accelerator = accelerator; });
            return Json();
        });
    change("menu.set_icon", { id, { "icon", ArgType::Integer, true } },
        [item_id, &resources](NativeMenu& menu, Json const& args) {
            // Stays empty for a missing or null icon, and the item then loses its icon. The lookup
            // and scaling come before the change, so if they throw, the item keeps the old one.
            std::optional<Image> icon;
            // Kept at the largest size a menu draws it, not at the image's own.
            if (args.contains("icon") && !args["icon"].is_null())
                icon = scaled_to_fit(image_arg(resources, args["icon"]), max_icon_side, max_icon_side);
            // The move empties the local image, so the callback sets the right icon on its first
            // run only.
            menu.change(item_id(args), [&](NativeMenuItem& item) { item.icon = std::move(icon); });
            return Json();
        });

    table["menu.popup"] = { { rid }, [&shell, menu_of](Json const& args) {
                               shell.popup_menu(menu_of(args));
                               return Json();
                           } };
    // Application, window, help and window-list menu bars exist on other systems only.
    for (auto name :
        { "menu.set_as_app_menu", "menu.set_as_window_menu", "menu.set_as_help_menu", "menu.set_as_windows_menu" }) {
        table[name] = { { rid }, [menu_of](Json const& args) {
                           // The menu itself is not used; the call remains so that the rid goes
                           // through the same lookup as in the other commands.
                           menu_of(args);
                           return Json();
                       } };
    }
}

}
