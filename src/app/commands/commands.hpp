#pragma once

#include "core/command.hpp"
#include "core/config.hpp"
#include "shell/resource_table.hpp"
#include "store/settings_stores.hpp"

namespace mipo {

class Shell;

struct CommandContext {
    Shell& shell;
    Config const& config;
    // The settings stores the page opens, kept in the user's data folder for the program unless
    // the maker of the context names another.
    SettingsStores stores = SettingsStores::in_user_data(config.identity.identifier);
};

// Every command the pet window can reach, by family.
CommandTable make_commands(CommandContext& context);

void add_own_commands(CommandTable& table, CommandContext& context);
void add_window_commands(CommandTable& table, CommandContext& context);
void add_app_commands(CommandTable& table, CommandContext& context);
void add_event_commands(CommandTable& table, CommandContext& context);
void add_image_commands(CommandTable& table, CommandContext& context);
void add_path_commands(CommandTable& table, CommandContext& context);
void add_webview_commands(CommandTable& table, CommandContext& context);
void add_menu_commands(CommandTable& table, CommandContext& context);
void add_tray_commands(CommandTable& table, CommandContext& context);
void add_resource_commands(CommandTable& table, CommandContext& context);
void add_store_commands(CommandTable& table, CommandContext& context);

// The id of a resource as the page gives it; throws CommandError for one that can name nothing.
uint32_t resource_id(Json const& id);
// The resources a command reads by the id the page holds them by: each throws CommandError
// when the id names nothing, or something of another kind.
Image const& image_arg(ResourceTable const& resources, Json const& id);
std::shared_ptr<NativeMenu> menu_arg(ResourceTable const& resources, Json const& id);
// Holds a new resource for the page and answers its id; throws CommandError when the page
// already holds as many as the table takes.
uint32_t hold(ResourceTable& resources, Resource resource);

}
