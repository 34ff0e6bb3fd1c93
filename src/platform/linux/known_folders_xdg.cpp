/*
 * Looks up a folder name in a fixed table and returns the per-user directory GLib reports for it,
 * with the application's identifier appended where the entry asks for that; an unlisted name gives
 * nullopt.
 */
#include "platform/known_folders.hpp"

#include <glib.h>

namespace mipo {

namespace fs = std::filesystem;

std::optional<fs::path> known_folder(std::string_view name, std::string_view identifier)
{
    struct Folder {
        std::string_view name;
        char const* (*base)();
        bool per_app;
    };
    static constexpr Folder folders[] = {
        { "appData", g_get_user_data_dir, true },
        { "appLocalData", g_get_user_data_dir, true },
        { "appConfig", g_get_user_config_dir, true },
        { "appCache", g_get_user_cache_dir, true },
        { "data", g_get_user_data_dir, false },
        { "localData", g_get_user_data_dir, false },
        { "config", g_get_user_config_dir, false },
        { "cache", g_get_user_cache_dir, false },
        { "home", g_get_home_dir, false },
        { "temp", g_get_tmp_dir, false },
    };
    for (auto const& folder : folders) {
        if (folder.name == name) {
            fs::path base = folder.base();
            // With the identifier "pet", "appCache" becomes the cache directory plus "/pet", while
            // "cache" stays the bare directory.
            return folder.per_app ? base / identifier : base;
        }
    }
    return std::nullopt;
}

}
