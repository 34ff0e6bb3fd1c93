#pragma once

#include "core/image.hpp"
#include "core/json.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mipo {

// A key combination shown beside a menu item, such as Ctrl+Shift+Q.
struct Accelerator {
    bool control = false;
    bool shift = false;
    bool alt = false;
    bool super = false;
    std::string key; // one character ("Q", "1") or a key name ("F5", "Enter", "Up")

    std::string text() const;
};

// Reads "Ctrl+Shift+Q" (modifiers in any order and letter case, CmdOrCtrl counting as Ctrl);
// nothing for text that is not one key with modifiers.
std::optional<Accelerator> parse_accelerator(std::string_view text);

struct NativeMenuItem {
    std::string id; // what the menu handler receives when the item is chosen
    std::string text;
    bool enabled = true;
    std::optional<bool> checked; // set for items with a check mark
    std::optional<Accelerator> accelerator;
    std::optional<Image> icon;
    uint32_t tag = 0; // the item's number in its menu, kept while it lives (D-Bus menus use it)
};

// The items of one native pop-up or tray menu, top to bottom. Ids are unique within a menu.
// Every change counts up the revision, by which tray menus know to show the menu anew.
class NativeMenu {
public:
    std::vector<NativeMenuItem> const& items() const { return m_items; }
    uint32_t revision() const { return m_revision; }

    // Throws CommandError for a position past the end or an id the menu already has.
    void insert(size_t position, std::vector<NativeMenuItem> items);
    NativeMenuItem remove_at(size_t position);
    void remove(std::string_view id);
    NativeMenuItem const& item(std::string_view id) const;
    // Changes one item; throws CommandError when the menu has no item with that id.
    template <typename Change> void change(std::string_view id, Change change)
    {
        change(find(id));
        ++m_revision;
    }
    // An item was chosen: a check item turns its mark over. Answers the item's id, or nothing
    // when the item is gone or disabled.
    std::optional<std::string> activate(uint32_t tag);

    // A menu whose items mirror something outside the program (a check mark for a setting the
    // system keeps, say) reads it anew here, each time just before it is shown. Main thread; the
    // reader must not throw.
    void set_on_open(std::function<void(NativeMenu&)> on_open) { m_on_open = std::move(on_open); }
    // The menu is about to be shown; answers whether its items changed.
    bool opening();

private:
    NativeMenuItem& find(std::string_view id);

    std::vector<NativeMenuItem> m_items;
    uint32_t m_revision = 1;
    uint32_t m_last_tag = 0;
    std::function<void(NativeMenu&)> m_on_open;
};

// The item as the bridge describes it: {id, text, enabled, checked?, accelerator?}. Reading
// throws CommandError for a malformed description.
NativeMenuItem menu_item_from_json(Json const& description);
std::vector<NativeMenuItem> menu_items_from_json(Json const& descriptions);
Json to_json(NativeMenuItem const& item);

}
