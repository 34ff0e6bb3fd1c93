/*
 * Keeps the items of a native menu and translates them from and to JSON. Descriptions are checked
 * and turned into items first, and insert then gives each a tag, by which activate later finds the
 * chosen one. Changes to the items raise a revision counter, and opening compares it before and
 * after the refresh callback to tell whether the menu must be shown anew. Malformed input and
 * unknown ids surface as CommandError, while parse_accelerator and activate answer with an empty
 * optional.
 */
#include "core/native_menu.hpp"

#include "core/command.hpp"

#include <algorithm>
#include <cctype>

namespace mipo {

namespace {

// The lambda takes unsigned char because tolower is undefined for negative values, which a plain
// char can hold for non-ASCII bytes.
bool same_ignoring_case(std::string_view a, std::string_view b)
{
    return std::ranges::equal(
        a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

// Keys by name, in the spelling the accelerator's text uses.
constexpr std::string_view named_keys[] = {
    "Enter",
    "Escape",
    "Space",
    "Tab",
    "Backspace",
    "Delete",
    "Insert",
    "Home",
    "End",
    "PageUp",
    "PageDown",
    "Up",
    "Down",
    "Left",
    "Right",
};

// Brings a key to its one stored spelling: "q" becomes "Q", "pageup" becomes "PageUp" and "esc"
// becomes "Escape". Empty or unknown text gives nothing.
std::optional<std::string> key_name(std::string_view text)
{
    // isgraph leaves out the blank, which has to be written as "Space".
    if (text.size() == 1 && std::isgraph(static_cast<unsigned char>(text[0])))
        return std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(text[0]))));
    for (auto name : named_keys) {
        if (same_ignoring_case(text, name))
            return std::string(name);
    }
    if (same_ignoring_case(text, "Return"))
        return "Enter";
    if (same_ignoring_case(text, "Esc"))
        return "Escape";
    // Function keys run from F1 to F24. A leading zero is refused, so "F05" is no second spelling
    // of "F5", and the two-digit limit keeps stoi from overflowing. A lone "f" was already taken
    // as a letter above.
    if (text.size() >= 2 && (text[0] == 'F' || text[0] == 'f')) {
        auto digits = text.substr(1);
        if (std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; }) && digits.size() <= 2
            && digits[0] != '0') {
            int number = std::stoi(std::string(digits));
            if (number >= 1 && number <= 24)
                return "F" + std::string(digits);
        }
    }
    return std::nullopt;
}

// A missing or null member gives an empty string unless it is required; a member of another type
// throws either way.
std::string text_member(Json const& description, char const* name, bool required)
{
    auto it = description.find(name);
    if (it == description.end() || it->is_null()) {
        if (required)
            throw CommandError(std::string("a menu item needs '") + name + "'");
        return {};
    }
    if (!it->is_string())
        throw CommandError(std::string("menu item '") + name + "' must be a string");
    return it->get<std::string>();
}

}

std::string Accelerator::text() const
{
    // Modifiers come out in this fixed order whatever order they were read in, so "shift+cmd+q" is
    // written back as "Ctrl+Shift+Q".
    std::string out;
    for (auto [on, name] :
        { std::pair { control, "Ctrl+" }, { alt, "Alt+" }, { shift, "Shift+" }, { super, "Super+" } }) {
        if (on)
            out += name;
    }
    return out + key;
}

std::optional<Accelerator> parse_accelerator(std::string_view text)
{
    Accelerator accelerator;
    while (true) {
        // Searching from the second character makes "Ctrl++" split into "Ctrl" and the key "+".
        // "Ctrl+" leaves empty text, which key_name refuses.
        auto plus = text.find('+', 1); // a lone "+" is the key itself
        std::string_view part = text.substr(0, plus);
        if (plus == text.npos) {
            auto key = key_name(part);
            if (!key)
                return std::nullopt;
            accelerator.key = *key;
            return accelerator;
        }
        // Points at the flag this part switches on; if it stays null, the part is no modifier and
        // the whole text is refused. Naming a modifier twice has no further effect.
        bool* modifier = nullptr;
        for (auto name : { "Ctrl", "Control", "CmdOrCtrl", "CommandOrControl", "Cmd", "Command" }) {
            if (same_ignoring_case(part, name))
                modifier = &accelerator.control;
        }
        for (auto name : { "Alt", "Option" }) {
            if (same_ignoring_case(part, name))
                modifier = &accelerator.alt;
        }
        for (auto name : { "Super", "Meta" }) {
            if (same_ignoring_case(part, name))
                modifier = &accelerator.super;
        }
        if (same_ignoring_case(part, "Shift"))
            modifier = &accelerator.shift;
        if (!modifier)
            return std::nullopt;
        *modifier = true;
        text.remove_prefix(plus + 1);
    }
}

void NativeMenu::insert(size_t position, std::vector<NativeMenuItem> items)
{
    // A position equal to the size is allowed and appends.
    if (position > m_items.size())
        throw CommandError("menu position out of range");
    // Each new id is compared with the menu's items and with the new items before it. All checks
    // come before the first change, so a refused call leaves the menu as it was.
    for (size_t i = 0; i < items.size(); ++i) {
        auto const& id = items[i].id;
        bool taken = std::ranges::any_of(m_items, [&](auto const& item) { return item.id == id; })
            || std::any_of(items.begin(), items.begin() + static_cast<ptrdiff_t>(i),
                [&](auto const& item) { return item.id == id; });
        if (taken)
            throw CommandError("the menu already has an item '" + id + "'");
    }
    // Tags count up from 1 and are not handed out again after a removal, so a late click on a
    // removed item does not reach a newer one.
    for (auto& item : items)
        item.tag = ++m_last_tag;
    m_items.insert(m_items.begin() + static_cast<ptrdiff_t>(position), std::make_move_iterator(items.begin()),
        std::make_move_iterator(items.end()));
    ++m_revision;
}

NativeMenuItem NativeMenu::remove_at(size_t position)
{
    if (position >= m_items.size())
        throw CommandError("menu position out of range");
    NativeMenuItem removed = std::move(m_items[position]);
    m_items.erase(m_items.begin() + static_cast<ptrdiff_t>(position));
    ++m_revision;
    return removed;
}

void NativeMenu::remove(std::string_view id)
{
    auto const& item = find(id);
    // The items lie in one contiguous vector, so the distance from its start is the position.
    remove_at(static_cast<size_t>(&item - m_items.data()));
}

// The const_cast lets both share one lookup; find itself modifies nothing.
NativeMenuItem const& NativeMenu::item(std::string_view id) const { return const_cast<NativeMenu*>(this)->find(id); }

NativeMenuItem& NativeMenu::find(std::string_view id)
{
    auto it = std::ranges::find(m_items, id, &NativeMenuItem::id);
    if (it == m_items.end())
        throw CommandError("the menu has no item '" + std::string(id) + "'");
    return *it;
}

std::optional<std::string> NativeMenu::activate(uint32_t tag)
{
    auto it = std::ranges::find(m_items, tag, &NativeMenuItem::tag);
    if (it == m_items.end() || !it->enabled)
        return std::nullopt;
    // Only an item with a mark is turned over, and only that raises the revision; choosing a plain
    // item leaves the menu unchanged.
    if (it->checked) {
        it->checked = !*it->checked;
        ++m_revision;
    }
    return it->id;
}

bool NativeMenu::opening()
{
    // The callback may edit the menu through its methods, each of which raises the revision. Even
    // a change that sets the same value counts.
    auto before = m_revision;
    if (m_on_open)
        m_on_open(*this);
    return m_revision != before;
}

NativeMenuItem menu_item_from_json(Json const& description)
{
    if (!description.is_object())
        throw CommandError("a menu item must be an object");
    NativeMenuItem item;
    item.id = text_member(description, "id", true);
    if (item.id.empty())
        throw CommandError("a menu item needs a non-empty 'id'");
    item.text = text_member(description, "text", true);
    // A missing or null 'enabled' keeps the default, true.
    if (auto it = description.find("enabled"); it != description.end() && !it->is_null()) {
        if (!it->is_boolean())
            throw CommandError("menu item 'enabled' must be a boolean");
        item.enabled = it->get<bool>();
    }
    // Leaving 'checked' out differs from false: without it the item has no mark at all, with false
    // it has one that is off.
    if (auto it = description.find("checked"); it != description.end() && !it->is_null()) {
        if (!it->is_boolean())
            throw CommandError("menu item 'checked' must be a boolean");
        item.checked = it->get<bool>();
    }
    // Empty text means no accelerator, the same as leaving it out.
    if (auto text = text_member(description, "accelerator", false); !text.empty()) {
        item.accelerator = parse_accelerator(text);
        if (!item.accelerator)
            throw CommandError("'" + text + "' is not an accelerator");
    }
    return item;
}

std::vector<NativeMenuItem> menu_items_from_json(Json const& descriptions)
{
    if (!descriptions.is_array())
        throw CommandError("menu items must be an array");
    std::vector<NativeMenuItem> items;
    // One bad description throws and discards the items read so far, so no partial list is
    // returned.
    for (auto const& description : descriptions)
        items.push_back(menu_item_from_json(description));
    return items;
}

Json to_json(NativeMenuItem const& item)
{
    Json out { { "id", item.id }, { "text", item.text }, { "enabled", item.enabled } };
    // Tests whether a mark exists, not whether it is on, so an unchecked item still reports false.
    if (item.checked)
        out["checked"] = *item.checked;
    if (item.accelerator)
        out["accelerator"] = item.accelerator->text();
    return out;
}

}
