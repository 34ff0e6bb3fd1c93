#pragma once

#include "app/command.hpp"

#include <memory>

namespace mipo {

class Shell;
class EventHub;
class ResourceTable;
class MenuTable;
struct Config;

struct CommandContext {
    Shell& shell;
    Config const& config;
    ResourceTable& resources;
    EventHub& events;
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
// Menus and tray icons share the table of the menus the UI made.
void add_menu_commands(CommandTable& table, CommandContext& context, std::shared_ptr<MenuTable> menus);
void add_tray_commands(CommandTable& table, CommandContext& context, std::shared_ptr<MenuTable> menus);

}
