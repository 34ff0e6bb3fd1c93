/*
 * Builds the command table by passing one table through each family's adder in turn, and holds the
 * helpers that commands share for resources. An id from the page goes through resource_id before
 * image_arg or menu_arg looks it up; hold goes the other way, turning a new resource into an id.
 * Failures leave as CommandError.
 */
#include "app/commands/commands.hpp"

namespace mipo {

// Handlers may keep references into the context, as the app family's icon command does, so it must
// outlive the table.
CommandTable make_commands(CommandContext& context)
{
    CommandTable table;
    add_own_commands(table, context);
    add_window_commands(table, context);
    add_app_commands(table, context);
    add_event_commands(table, context);
    add_image_commands(table, context);
    add_path_commands(table, context);
    add_webview_commands(table, context);
    add_menu_commands(table, context);
    add_tray_commands(table, context);
    add_resource_commands(table, context);
    add_store_commands(table, context);
    return table;
}

uint32_t resource_id(Json const& id)
{
    // Ids are handed out from 1 up, so 0 names nothing either.
    auto value = to_id(id);
    if (!value || *value == 0)
        throw CommandError("no resource with the id " + id.dump());
    return *value;
}

Image const& image_arg(ResourceTable const& resources, Json const& id)
{
    if (auto const* image = resources.image(resource_id(id)))
        return *image;
    throw CommandError("no image with the id " + id.dump());
}

std::shared_ptr<NativeMenu> menu_arg(ResourceTable const& resources, Json const& id)
{
    if (auto menu = resources.menu(resource_id(id)))
        return menu;
    throw CommandError("no menu with the id " + id.dump());
}

uint32_t hold(ResourceTable& resources, Resource resource)
{
    if (auto id = resources.add(std::move(resource)))
        return *id;
    throw CommandError("too many resources are open");
}

}
