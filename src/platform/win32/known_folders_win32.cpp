/*
 * Maps the names the caller uses for folders to real Windows paths. A fixed table gives each name
 * either a system folder identifier or the temporary folder, and says whether the application's
 * identifier is appended as a subfolder. Several names share one folder: "data" and "config" both
 * lead to roaming application data. Nothing here creates the per-application subfolder.
 */
#include "platform/known_folders.hpp"
#include "platform/win32/utf16.hpp"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

namespace mipo {

namespace fs = std::filesystem;

namespace {

std::optional<fs::path> known(KNOWNFOLDERID const& id)
{
    PWSTR path = nullptr;
    HRESULT const result = SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path);
    std::optional<fs::path> folder;
    if (SUCCEEDED(result) && path)
        folder = fs::path(path);
    // Freed on failure too: the call may hand out a buffer either way.
    CoTaskMemFree(path);
    return folder;
}

// The temporary folder without the separator that GetTempPathW puts at its end.
std::optional<fs::path> temp_folder()
{
    wchar_t buffer[MAX_PATH + 1];
    DWORD const length = GetTempPathW(MAX_PATH + 1, buffer);
    // Zero means failure; a length above MAX_PATH is the size needed, with no path in the buffer.
    if (length == 0 || length > MAX_PATH)
        return std::nullopt;
    fs::path folder(std::wstring(buffer, length));
    // "C:\Temp\" has an empty file name, so one step gives "C:\Temp"; a bare root such as "C:\"
    // has no relative part and keeps its separator.
    while (folder.has_relative_path() && !folder.has_filename())
        folder = folder.parent_path();
    return folder;
}

}

std::optional<fs::path> known_folder(std::string_view name, std::string_view identifier)
{
    struct Folder {
        std::string_view name;
        KNOWNFOLDERID const* id; // none for the temporary folder, which is no known folder
        bool per_app;
    };
    static Folder const folders[] = {
        { "appData", &FOLDERID_RoamingAppData, true },
        { "appLocalData", &FOLDERID_LocalAppData, true },
        { "appConfig", &FOLDERID_RoamingAppData, true },
        { "appCache", &FOLDERID_LocalAppData, true },
        { "data", &FOLDERID_RoamingAppData, false },
        { "localData", &FOLDERID_LocalAppData, false },
        { "config", &FOLDERID_RoamingAppData, false },
        { "cache", &FOLDERID_LocalAppData, false },
        { "home", &FOLDERID_Profile, false },
        { "temp", nullptr, false },
    };
    for (auto const& folder : folders) {
        if (folder.name != name)
            continue;
        auto base = folder.id ? known(*folder.id) : temp_folder();
        // A failed lookup stays empty, so the identifier never becomes a path on its own.
        if (base && folder.per_app)
            *base /= utf8_to_utf16(identifier);
        return base;
    }
    // An unknown name gives the same empty result as a failed lookup.
    return std::nullopt;
}

}
