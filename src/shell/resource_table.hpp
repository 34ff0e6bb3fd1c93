#pragma once

#include "core/image.hpp"
#include "core/native_menu.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace mipo {

// A tray icon the page holds, by the id the shell knows it by.
struct TrayHandle {
    std::string id;
};

// A settings store the page holds, by the file name the stores know it by.
struct StoreHandle {
    std::string name;
};

using Resource = std::variant<Image, std::shared_ptr<NativeMenu>, TrayHandle, StoreHandle>;

// Everything the page holds by number (images, menus, tray icons, settings stores), in one space
// of ids, alive until the page closes it. A page that never closes what it makes cannot grow the
// table past a fixed number of entries.
class ResourceTable {
public:
    static constexpr size_t max_entries = 4096;

    // The new entry's id, or nothing when the table is full.
    std::optional<uint32_t> add(Resource resource);
    Image const* image(uint32_t id) const;
    std::shared_ptr<NativeMenu> menu(uint32_t id) const;
    TrayHandle const* tray(uint32_t id) const;
    StoreHandle const* store(uint32_t id) const;
    // The id of a tray icon, or of a settings store, already in the table.
    std::optional<uint32_t> id_of_tray(std::string_view tray_id) const;
    std::optional<uint32_t> id_of_store(std::string_view name) const;
    // Removes and answers the entry; nothing for an id the table does not hold.
    std::optional<Resource> take(uint32_t id);
    size_t size() const { return m_entries.size(); }

private:
    template <typename T> T const* find(uint32_t id) const
    {
        auto it = m_entries.find(id);
        return it == m_entries.end() ? nullptr : std::get_if<T>(&it->second);
    }

    std::map<uint32_t, Resource> m_entries;
    uint32_t m_last_id = 0;
};

}
