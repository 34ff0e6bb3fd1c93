/*
 * Holds the fixed list of operation names and answers whether a name is on it.
 * Bridge::handle_parsed asks is_allowed before it looks for a registered command, so a name off
 * the list is refused as not allowed even when a command for it exists, and a listed name without
 * a command is answered as not available. The table is constant and only read, so calls from
 * several threads need no lock.
 */
#include "core/access_list.hpp"

#include <algorithm>
#include <iterator>

namespace mipo {

namespace {

// Listing a name only lets it past the check; it works once a command is registered under exactly
// the same text. Removing a line shuts the page out of that operation even if its command stays
// registered. Order and grouping do not affect the answer, and there are no wildcards: each window
// operation needs its own line.
constexpr std::string_view operations[] = {
    // The program's own commands.
    "get_foreground_app",
    "open_external_url",
    "quit_app",
    // Window queries.
    "window.title",
    "window.theme",
    "window.scale_factor",
    "window.inner_position",
    "window.outer_position",
    "window.inner_size",
    "window.outer_size",
    "window.current_monitor",
    "window.primary_monitor",
    "window.available_monitors",
    "window.monitor_from_point",
    "window.cursor_position",
    "window.get_all_windows",
    "window.is_always_on_top",
    "window.is_closable",
    "window.is_decorated",
    "window.is_enabled",
    "window.is_focused",
    "window.is_fullscreen",
    "window.is_maximizable",
    "window.is_maximized",
    "window.is_minimizable",
    "window.is_minimized",
    "window.is_resizable",
    "window.is_visible",
    "window.activity_name",
    "window.scene_identifier",
    // Window actions.
    "window.show",
    "window.hide",
    "window.close",
    "window.set_focus",
    "window.set_position",
    "window.set_size",
    "window.set_always_on_top",
    "window.set_ignore_cursor_events",
    "window.start_dragging",
    "window.toggle_maximize",
    // Settings store.
    "store.load",
    "store.get_store",
    "store.get",
    "store.set",
    "store.has",
    "store.delete",
    "store.clear",
    "store.reset",
    "store.keys",
    "store.values",
    "store.entries",
    "store.length",
    "store.reload",
    "store.save",
    // Native menus.
    "menu.new",
    "menu.create_default",
    "menu.get",
    "menu.items",
    "menu.text",
    "menu.set_text",
    "menu.append",
    "menu.prepend",
    "menu.insert",
    "menu.remove",
    "menu.remove_at",
    "menu.is_enabled",
    "menu.set_enabled",
    "menu.is_checked",
    "menu.set_checked",
    "menu.set_accelerator",
    "menu.set_icon",
    "menu.popup",
    "menu.set_as_app_menu",
    "menu.set_as_window_menu",
    "menu.set_as_help_menu",
    "menu.set_as_windows_menu",
    // Tray.
    "tray.new",
    "tray.get_by_id",
    "tray.remove_by_id",
    "tray.set_icon",
    "tray.set_menu",
    "tray.set_tooltip",
    "tray.set_title",
    "tray.set_visible",
    "tray.set_temp_dir_path",
    "tray.set_show_menu_on_left_click",
    "tray.set_icon_as_template",
    "tray.set_icon_with_as_template",
    // Events.
    "event.emit",
    "event.emit_to",
    "event.listen",
    "event.unlisten",
    // Application.
    "app.name",
    "app.version",
    "app.identifier",
    "app.bundle_type",
    "app.shell_version",
    "app.default_window_icon",
    "app.supports_multiple_windows",
    "app.register_listener",
    "app.remove_listener",
    // Images.
    "image.new",
    "image.from_bytes",
    "image.from_path",
    "image.rgba",
    "image.size",
    // Paths.
    "path.resolve",
    "path.resolve_directory",
    "path.normalize",
    "path.join",
    "path.dirname",
    "path.extname",
    "path.basename",
    "path.is_absolute",
    // Webview.
    "webview.get_all_webviews",
    "webview.position",
    "webview.size",
    "webview.toggle_devtools",
    // Resources.
    "resources.close",
};

}

// The span points at the table itself, which has static storage, so it stays valid for the life of
// the program.
std::span<const std::string_view> access_list() { return operations; }

// A linear search for the whole name: window.show passes, while window, Window.show and an empty
// name do not.
bool is_allowed(std::string_view operation) { return std::ranges::find(operations, operation) != std::end(operations); }

}
