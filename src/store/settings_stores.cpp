/*
 * Keeps the page's open settings stores in a map, keyed by file name. open() checks the name
 * before joining it to the folder and adds the store only after its defaults have loaded; from
 * then on find() reaches it. let_go() and save_unsaved() use the same test, automatic saving with
 * unsaved changes, so what the first holds back is there for the second to write.
 */
#include "store/settings_stores.hpp"

#include "platform/known_folders.hpp"

#include <algorithm>
#include <array>

namespace mipo {

namespace {

constexpr size_t max_name_bytes = 255;
constexpr std::string_view extension = ".json";

bool is_name_character(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_'
        || c == '-';
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Windows opens these names as devices, whatever follows their first dot.
bool is_device_name(std::string_view name)
{
    // Lower case makes the comparison ignore case: "CON.old.json" gives the stem "con" and is
    // refused.
    std::string stem;
    for (char c : name.substr(0, name.find('.')))
        stem += lower(c);
    static constexpr std::array<std::string_view, 4> plain = { "con", "prn", "aux", "nul" };
    if (std::ranges::find(plain, stem) != plain.end())
        return true;
    // "COM1.json" gives "com1" and is refused; "com10.json" has a stem of five characters and
    // passes.
    return stem.size() == 4 && (stem.starts_with("com") || stem.starts_with("lpt")) && stem[3] >= '0' && stem[3] <= '9';
}

}

bool is_store_name(std::string_view name)
{
    return !name.empty() && name.size() <= max_name_bytes && name.front() != '.' && name.ends_with(extension)
        && std::ranges::all_of(name, is_name_character) && !is_device_name(name);
}

SettingsStores::SettingsStores(std::filesystem::path folder, std::string_view identifier, Clock clock)
    : m_folder(std::move(folder))
    , m_vault { m_folder, std::string(identifier) }
    , m_clock(std::move(clock))
{
}

SettingsStores SettingsStores::in_user_data(std::string_view identifier)
{
    return { known_folder("appData", identifier).value_or(std::filesystem::path()), identifier };
}

SettingsStore* SettingsStores::find(std::string_view name)
{
    // Map entries do not move, so the pointer holds until let_go() erases this entry.
    auto it = m_stores.find(name);
    return it == m_stores.end() ? nullptr : &it->second.store;
}

std::optional<std::string> SettingsStores::open(std::string const& name, Json const& defaults, bool auto_save)
{
    if (!is_store_name(name))
        return "not a settings file name";
    if (m_stores.contains(name))
        return "the settings store is open already";
    if (m_stores.size() >= max_stores)
        return "too many settings stores are open";
    // Built outside the map, so refused defaults leave no half-open store behind.
    SettingsStore store(m_folder / name, m_vault, m_clock);
    if (auto error = store.load(defaults))
        return error;
    m_stores.emplace(name, Entry { std::move(store), auto_save });
    return std::nullopt;
}

void SettingsStores::let_go(std::function<bool(std::string const&)> const& is_held)
{
    // Without automatic saving, unsaved changes do not keep a store: they go with it.
    std::erase_if(m_stores, [&is_held](auto const& entry) {
        auto const& [name, held] = entry;
        return !is_held(name) && !(held.auto_save && held.store.has_unsaved_changes());
    });
}

void SettingsStores::save_unsaved()
{
    for (auto& [name, entry] : m_stores) {
        if (entry.auto_save && entry.store.has_unsaved_changes())
            entry.store.save();
    }
}

}
