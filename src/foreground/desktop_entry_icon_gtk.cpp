// Windows without an icon of their own (older X toolkits) are shown with the icon of their
// application's desktop entry, found the way desktop shells match windows to applications.
#include "foreground/desktop_entry_icon.hpp"
#include "foreground/foreground_app.hpp"

#include <gio/gdesktopappinfo.h>
#include <gtk/gtk.h>

#include <filesystem>
#include <memory>

namespace mipo {

namespace {

// Lowers ASCII letters only, independent of the locale; other bytes stay as they are.
std::string lowered(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(g_ascii_tolower(c));
    return out;
}

// Resolves symbolic links. The error code overload reports a path that cannot be resolved as an
// empty string instead of throwing.
std::string canonical(char const* path)
{
    std::error_code error;
    auto resolved = std::filesystem::canonical(path, error);
    return error ? std::string() : resolved.string();
}

// How well an entry names the window's application; 0 is no match.
int match(GDesktopAppInfo* entry, WindowOwner const& owner)
{
    // The strongest sign is the window class the entry itself declares, compared with its exact
    // letter case.
    if (char const* wm_class = g_desktop_app_info_get_startup_wm_class(entry)) {
        if (wm_class == owner.class_name || wm_class == owner.instance)
            return 3;
    }
    char const* desktop_id = g_app_info_get_id(G_APP_INFO(entry));
    std::string id = lowered(desktop_id ? desktop_id : "");
    // Cuts the 8 characters of ".desktop", so "Editor.desktop" is compared as "editor".
    if (id.ends_with(".desktop"))
        id.resize(id.size() - 8);
    // The stem is kept in a variable of its own: a view of the temporary would outlive it.
    std::string const stem = file_stem(owner.executable_path);
    for (std::string_view name : { owner.class_name, owner.instance, std::string_view(stem) }) {
        if (!name.empty() && id == lowered(name))
            return 2;
    }
    // The weakest sign: the entry's program is looked up in PATH and its links are followed, so a
    // link in a bin folder still matches the real executable. An interpreter or launcher shared by
    // several entries can match here too, hence the lowest rank.
    if (char const* program = g_app_info_get_executable(G_APP_INFO(entry))) {
        std::unique_ptr<gchar, decltype(&g_free)> found(g_find_program_in_path(program), &g_free);
        if (found && canonical(found.get()) == owner.executable_path)
            return 1;
    }
    return 0;
}

// Takes over the caller's reference to the pixbuf and releases it; null means the load failed.
std::optional<Image> image_of(GdkPixbuf* loaded)
{
    if (!loaded)
        return std::nullopt;
    // Returns a new pixbuf with four channels even when the source has alpha already, so both need
    // releasing.
    GdkPixbuf* pixbuf = gdk_pixbuf_add_alpha(loaded, FALSE, 0, 0, 0);
    g_object_unref(loaded);
    int width = gdk_pixbuf_get_width(pixbuf), height = gdk_pixbuf_get_height(pixbuf);
    int stride = gdk_pixbuf_get_rowstride(pixbuf);
    auto const* pixels = gdk_pixbuf_read_pixels(pixbuf);
    Image image { static_cast<uint32_t>(width), static_cast<uint32_t>(height), {} };
    // Rows can be padded at the end, so each starts a stride after the last and only its width * 4
    // bytes are copied.
    for (int row = 0; row < height; ++row)
        image.rgba.insert(image.rgba.end(), pixels + row * stride, pixels + row * stride + width * 4);
    g_object_unref(pixbuf);
    return image;
}

std::optional<Image> load_icon(GIcon* icon, uint32_t side)
{
    int size = static_cast<int>(side);
    // An icon given as a file is loaded directly and needs no screen. A file without a local path
    // gives nothing.
    if (G_IS_FILE_ICON(icon)) {
        char* path = g_file_get_path(g_file_icon_get_file(G_FILE_ICON(icon)));
        auto image = path ? image_of(gdk_pixbuf_new_from_file_at_size(path, size, size, nullptr)) : std::nullopt;
        g_free(path);
        return image;
    }
    // Themed icons need the screen's icon theme, which exists once GTK runs.
    if (!gdk_screen_get_default())
        return std::nullopt;
    GtkIconInfo* found
        = gtk_icon_theme_lookup_by_gicon(gtk_icon_theme_get_default(), icon, size, GTK_ICON_LOOKUP_FORCE_SIZE);
    if (!found)
        return std::nullopt;
    auto image = image_of(gtk_icon_info_load_icon(found, nullptr));
    g_object_unref(found);
    return image;
}

}

std::optional<Image> desktop_entry_icon(WindowOwner const& owner, uint32_t side)
{
    // The list holds a reference to each entry, and best only borrows one of them.
    GList* entries = g_app_info_get_all();
    GDesktopAppInfo* best = nullptr;
    int best_rank = 0;
    for (GList* node = entries; node; node = node->next) {
        if (!G_IS_DESKTOP_APP_INFO(node->data))
            continue;
        int rank = match(G_DESKTOP_APP_INFO(node->data), owner);
        // The strict comparison keeps the first of equally ranked entries, and rank 0 is never
        // picked.
        if (rank > best_rank) {
            best_rank = rank;
            best = G_DESKTOP_APP_INFO(node->data);
        }
    }
    GIcon* icon = best ? g_app_info_get_icon(G_APP_INFO(best)) : nullptr;
    auto image = icon ? load_icon(icon, side) : std::nullopt;
    // The icon belongs to its entry, so the entries are released only after the image has been
    // loaded.
    g_list_free_full(entries, g_object_unref);
    return image;
}

}
