#include "store/settings_store.hpp"

#include "platform/atomic_file.hpp"
#include "platform/small_file.hpp"
#include "store/damaged_copies.hpp"
#include "store/device_key.hpp"
#include "store/settings_document.hpp"

#include <system_error>

namespace mipo {

namespace fs = std::filesystem;

namespace {

// The reason the system gave may name the folder, so the page only learns that it failed.
constexpr char not_saved[] = "the settings could not be saved";

std::string too_large() { return "the settings would be larger than " + std::to_string(max_settings_bytes) + " bytes"; }

// The path as UTF-8, the form the file functions take on every system.
std::string utf8(fs::path const& path)
{
    auto text = path.u8string();
    return { text.begin(), text.end() };
}

bool fits(Json const& members) { return serialize_settings(members).size() <= max_settings_bytes; }

// Turns a value into the form the document keeps it in: a device key is kept only protected, and
// when it cannot be protected it is refused rather than kept in clear.
std::optional<std::string> to_stored(std::string const& key, Json& value, KeyVault const& vault)
{
    if (key != device_key_setting)
        return std::nullopt;
    if (!value.is_string())
        return "the device key must be a string";
    auto sealed = seal_device_key(value.get_ref<std::string const&>(), vault);
    if (!sealed)
        return "the device key could not be protected";
    value = std::move(*sealed);
    return std::nullopt;
}

}

SettingsStore::SettingsStore(fs::path file, KeyVault vault, Clock clock)
    : m_file(std::move(file))
    , m_vault(std::move(vault))
    , m_clock(std::move(clock))
{
}

std::optional<std::string> SettingsStore::load(Json const& defaults)
{
    Json stored = Json::object();
    for (auto const& member : defaults.items()) {
        Json value = member.value();
        if (auto error = to_stored(member.key(), value, m_vault))
            return error;
        stored[member.key()] = std::move(value);
    }
    if (!fits(stored))
        return too_large();
    m_defaults = std::move(stored);
    read_file();
    return std::nullopt;
}

void SettingsStore::reload() { read_file(); }

void SettingsStore::read_file()
{
    SettingsDocument document;
    if (m_file.is_absolute()) {
        std::error_code error;
        if (fs::status(m_file, error).type() != fs::file_type::not_found) {
            // A file that cannot be read (a folder in its place, no permission, too large) is
            // damaged as well: it is kept, never overwritten.
            auto file = read_small_regular_file(utf8(m_file), max_settings_bytes);
            document = file.bytes ? parse_settings(*file.bytes) : SettingsDocument { Json::object(), true };
        }
    }
    // A compact file written by hand may be larger than the limit once indented. It is held as it
    // is; the page can then make it smaller but not larger, and it is not saved until it fits.
    if (m_defaults.empty()) {
        m_members = std::move(document.members);
    } else {
        m_members = m_defaults;
        for (auto& member : document.members.items())
            m_members[member.key()] = std::move(member.value());
    }
    m_damaged = document.damaged;
    m_unsaved = false;
    protect_plain_device_key();
}

// A file written before keys were protected holds the device key in clear. It is protected and
// saved at once, so the plain key leaves the disk at the first start that can protect it. When it
// cannot be protected, or the save fails, the key is still served as it is: losing it would cut
// the pet off from its account. A key left plain stays in the file as it was; one protected but
// not yet saved is written by the next save.
void SettingsStore::protect_plain_device_key()
{
    std::string const key(device_key_setting);
    auto it = m_members.find(key);
    if (it == m_members.end())
        return;
    auto stored = open_device_key(*it, m_vault);
    if (stored.form != StoredDeviceKey::Form::Plain || set(key, std::move(stored.key)))
        return;
    save();
}

std::optional<std::string> SettingsStore::save()
{
    std::string text = serialize_settings(m_members);
    if (text.size() > max_settings_bytes)
        return "the settings are larger than " + std::to_string(max_settings_bytes) + " bytes";
    if (!m_file.is_absolute() || make_private_folder(m_file.parent_path()))
        return not_saved;
    if (m_damaged) {
        if (!keep_damaged_copy(m_file, m_clock()))
            return not_saved;
        m_damaged = false;
    }
    if (replace_file(m_file, { reinterpret_cast<uint8_t const*>(text.data()), text.size() }))
        return not_saved;
    m_unsaved = false;
    return std::nullopt;
}

std::optional<Json> SettingsStore::get(std::string const& key) const
{
    auto it = m_members.find(key);
    if (it == m_members.end())
        return std::nullopt;
    return shown(key, *it);
}

std::optional<Json> SettingsStore::shown(std::string const& key, Json const& stored) const
{
    if (key != device_key_setting)
        return stored;
    auto device_key = open_device_key(stored, m_vault);
    if (device_key.form == StoredDeviceKey::Form::Absent)
        return std::nullopt;
    return Json(std::move(device_key.key));
}

std::optional<std::string> SettingsStore::set(std::string const& key, Json value)
{
    if (auto error = to_stored(key, value, m_vault))
        return error;
    std::optional<Json> before;
    if (auto it = m_members.find(key); it != m_members.end())
        before = std::move(*it);
    m_members[key] = std::move(value);
    if (!fits(m_members)) {
        if (before)
            m_members[key] = std::move(*before);
        else
            m_members.erase(key);
        return too_large();
    }
    m_unsaved = true;
    return std::nullopt;
}

bool SettingsStore::erase(std::string const& key)
{
    bool was_there = has(key);
    if (m_members.erase(key))
        m_unsaved = true;
    return was_there;
}

void SettingsStore::clear()
{
    if (m_members.empty())
        return;
    m_members = Json::object();
    m_unsaved = true;
}

void SettingsStore::reset()
{
    if (m_members == m_defaults)
        return;
    m_members = m_defaults;
    m_unsaved = true;
}

// The listings walk the members once: looking each key up again would take time growing with the
// square of their number.
std::vector<std::string> SettingsStore::keys() const
{
    std::vector<std::string> keys;
    for (auto const& member : m_members.items()) {
        if (member.key() != device_key_setting || shown(member.key(), member.value()))
            keys.push_back(member.key());
    }
    return keys;
}

Json SettingsStore::values() const
{
    Json values = Json::array();
    for (auto const& member : m_members.items()) {
        if (auto value = shown(member.key(), member.value()))
            values.push_back(std::move(*value));
    }
    return values;
}

Json SettingsStore::entries() const
{
    Json entries = Json::array();
    for (auto const& member : m_members.items()) {
        if (auto value = shown(member.key(), member.value()))
            entries.push_back(Json::array({ member.key(), std::move(*value) }));
    }
    return entries;
}

}
