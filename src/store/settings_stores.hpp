#pragma once

#include "core/json.hpp"
#include "platform/key_protection.hpp"
#include "store/settings_store.hpp"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace mipo {

// Whether the page may name a store so: a plain file name of 1 to 255 bytes of ASCII letters,
// digits, '.', '_' and '-' that ends in ".json" and does not start with '.'. The page cannot reach
// another folder, a hidden file, a device, or the files kept beside the settings (set-aside
// copies, files being written, the key that protects secrets); names that Windows keeps for its
// devices ("CON.json", "nul.json", "COM1.json", …) are refused everywhere.
bool is_store_name(std::string_view name);

// The settings stores the page has opened, one per file name, all in one data folder. A store
// stays here when the page lets go of its handle, so a change not saved yet is saved at the end;
// stores with nothing left to save are let go of when room is needed.
class SettingsStores {
public:
    using Clock = SettingsStore::Clock;
    // Each store may hold a settings file's worth of memory.
    static constexpr size_t max_stores = 64;

    SettingsStores(
        std::filesystem::path folder, std::string_view identifier, Clock clock = std::chrono::system_clock::now);
    // The stores of the program's folder in the user's data folder ("appData"). Without one, a
    // store is never read and saving it fails.
    static SettingsStores in_user_data(std::string_view identifier);

    SettingsStore* find(std::string_view name);
    // Makes the store of a name that is not open yet and reads its file. `auto_save` says whether
    // save_unsaved() saves it. Answers why not: a name that is no store name, too many stores
    // open, or defaults the store refused.
    std::optional<std::string> open(std::string const& name, Json const& defaults, bool auto_save);
    // Lets go of the stores that `is_held` says nobody holds and that have nothing to save at the
    // end.
    void let_go(std::function<bool(std::string const&)> const& is_held);
    size_t size() const { return m_stores.size(); }

    // Automatic saving, when the program ends: every store opened with it that has unsaved
    // changes is saved. A failure is ignored, as nothing is logged and nobody is left to tell.
    void save_unsaved();

private:
    struct Entry {
        SettingsStore store;
        bool auto_save;
    };

    std::filesystem::path m_folder;
    KeyVault m_vault;
    Clock m_clock;
    std::map<std::string, Entry, std::less<>> m_stores;
};

}
