#pragma once

#include "core/json.hpp"
#include "platform/key_protection.hpp"

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace mipo {

// One settings file held in memory: the page reads and changes the members here and writes them
// to the file when it saves. A missing file is an empty document. A damaged one (see
// parse_settings) is an empty document too, and its bytes are set aside beside it, never
// overwritten, when the store first saves. The device key (device_key.hpp) is kept in the
// document only protected and is read back plain. Everything runs on the main thread.
class SettingsStore {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    // A store of the file, which nothing reads until load(). A file that is not in an absolute
    // folder (the user has no data folder) is never read or written: saving it fails.
    SettingsStore(std::filesystem::path file, KeyVault vault, Clock clock);

    // Takes the defaults, which reset() goes back to and which the file's members override, and
    // reads the file. Answers why it refused the defaults, and then reads nothing: a device key
    // that is not a text or cannot be protected, or more than a settings file may hold.
    std::optional<std::string> load(Json const& defaults);
    // Reads the file again, in place of what is held; unsaved changes are dropped.
    void reload();
    // Writes the document to the file as one step. Answers why it failed, in words that name no
    // path and no secret; what is held stays as it is. The program never writes a file larger
    // than max_settings_bytes, which the next start would count as damaged.
    std::optional<std::string> save();

    // Nothing when the key is absent. A device key that does not unprotect counts as absent.
    std::optional<Json> get(std::string const& key) const;
    bool has(std::string const& key) const { return get(key).has_value(); }
    // Answers why the value was refused, and then nothing changed: a device key that is not a
    // text or cannot be protected, or a document that would grow past the largest settings file.
    std::optional<std::string> set(std::string const& key, Json value);
    // Removes the key; answers whether it was there (as has() saw it).
    bool erase(std::string const& key);
    void clear();
    void reset();
    std::vector<std::string> keys() const;
    Json values() const;
    Json entries() const; // [key, value] pairs
    size_t length() const { return keys().size(); }

    // Whether something changed since the document was last read or written.
    bool has_unsaved_changes() const { return m_unsaved; }

private:
    void read_file();
    // The value the page sees for a stored one: the device key plain, or nothing when it does
    // not unprotect.
    std::optional<Json> shown(std::string const& key, Json const& stored) const;
    void protect_plain_device_key();

    std::filesystem::path m_file;
    KeyVault m_vault;
    Clock m_clock;
    Json m_defaults = Json::object();
    Json m_members = Json::object();
    bool m_damaged = false; // the file holds bytes that were not read and are not yet set aside
    bool m_unsaved = false;
};

}
