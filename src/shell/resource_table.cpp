/*
 * Keeps what the page holds in one map ordered by id. A typed lookup answers null both for an
 * unknown id and for an id of another kind, and the searches by name walk the entries in id order.
 */
#include "shell/resource_table.hpp"

namespace mipo {

std::optional<uint32_t> ResourceTable::add(Resource resource)
{
    // The limit counts live entries, not ids given out: with 4096 held, add() fails until take()
    // frees a place.
    if (m_entries.size() >= max_entries)
        return std::nullopt;
    // Ids are never reused, so a stale id held by the page cannot reach a newer resource.
    m_entries.emplace(++m_last_id, std::move(resource));
    return m_last_id;
}

Image const* ResourceTable::image(uint32_t id) const { return find<Image>(id); }

std::shared_ptr<NativeMenu> ResourceTable::menu(uint32_t id) const
{
    // The shared pointer is copied out, so a caller's menu survives the removal of its entry.
    auto const* menu = find<std::shared_ptr<NativeMenu>>(id);
    return menu ? *menu : nullptr;
}

TrayHandle const* ResourceTable::tray(uint32_t id) const { return find<TrayHandle>(id); }

StoreHandle const* ResourceTable::store(uint32_t id) const { return find<StoreHandle>(id); }

std::optional<uint32_t> ResourceTable::id_of_tray(std::string_view tray_id) const
{
    for (auto const& [id, entry] : m_entries) {
        if (auto const* held = std::get_if<TrayHandle>(&entry); held && held->id == tray_id)
            return id;
    }
    return std::nullopt;
}

std::optional<uint32_t> ResourceTable::id_of_store(std::string_view name) const
{
    for (auto const& [id, entry] : m_entries) {
        if (auto const* held = std::get_if<StoreHandle>(&entry); held && held->name == name)
            return id;
    }
    return std::nullopt;
}

std::optional<Resource> ResourceTable::take(uint32_t id)
{
    auto node = m_entries.extract(id);
    if (node.empty())
        return std::nullopt;
    return std::move(node.mapped());
}

}
