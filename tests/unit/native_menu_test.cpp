// The native menus' model: items read from the bridge, ids unique within a menu, positions,
// check marks turned over by a choice, accelerators, and the revision tray menus follow.
#include "core/command.hpp"
#include "core/native_menu.hpp"

#include <gtest/gtest.h>

namespace mipo {
namespace {

// Goes through the same JSON reading as the bridge's items, so a CommandError from reading or
// inserting them passes straight out to the test.
NativeMenu menu_of(char const* items)
{
    NativeMenu menu;
    menu.insert(0, menu_items_from_json(Json::parse(items)));
    return menu;
}

std::vector<std::string> ids(NativeMenu const& menu)
{
    std::vector<std::string> out;
    for (auto const& item : menu.items())
        out.push_back(item.id);
    return out;
}

TEST(NativeMenu, ReadsItemsAndDescribesThemBack)
{
    // The first item leaves out the optional fields: enabled comes back as true, while checked and
    // accelerator stay absent instead of getting a default. The second shows that an accelerator
    // is described back in its normal spelling, not as it was typed.
    auto menu = menu_of(R"([{"id": "hide", "text": "Hide Window"},
        {"id": "mute", "text": "Mute", "enabled": false, "checked": true, "accelerator": "cmdorctrl+shift+m"}])");
    EXPECT_EQ(to_json(menu.items()[0]).dump(), R"({"id":"hide","text":"Hide Window","enabled":true})");
    EXPECT_EQ(to_json(menu.items()[1]).dump(),
        R"({"id":"mute","text":"Mute","enabled":false,"checked":true,"accelerator":"Ctrl+Shift+M"})");
}

TEST(NativeMenu, RefusesMalformedItems)
{
    // Each list breaks one rule: not an array, id missing, id empty, text missing, id not a
    // string, enabled not a boolean, checked not a boolean, accelerator without a key, an id used
    // twice, and an element that is not an object.
    for (auto items : { R"({"id": "a", "text": "A"})", R"([{"text": "A"}])", R"([{"id": "", "text": "A"}])",
             R"([{"id": "a"}])", R"([{"id": 1, "text": "A"}])", R"([{"id": "a", "text": "A", "enabled": 1}])",
             R"([{"id": "a", "text": "A", "checked": "yes"}])", R"([{"id": "a", "text": "A", "accelerator": "Ctrl+"}])",
             R"([{"id": "a", "text": "A"}, {"id": "a", "text": "again"}])", R"(["a"])" }) {
        EXPECT_THROW(menu_of(items), CommandError) << items;
    }
}

TEST(NativeMenu, InsertsAndRemovesByPositionAndId)
{
    auto menu = menu_of(R"([{"id": "b", "text": "B"}])");
    menu.insert(0, menu_items_from_json(Json::parse(R"([{"id": "a", "text": "A"}])")));
    // The menu holds a and b by now, so position 2 is its end and still allowed. Giving d before c
    // shows that the order of the list is kept, not sorted.
    menu.insert(2, menu_items_from_json(Json::parse(R"([{"id": "d", "text": "D"}, {"id": "c", "text": "C"}])")));
    EXPECT_EQ(ids(menu), (std::vector<std::string> { "a", "b", "d", "c" }));
    // With four items the last valid position is 4. Position 5 is refused even though there is
    // nothing to insert.
    EXPECT_THROW(menu.insert(5, {}), CommandError);
    // Ids must be unique against the items already in the menu, not just within the inserted list.
    EXPECT_THROW(menu.insert(0, menu_items_from_json(Json::parse(R"([{"id": "b", "text": "B"}])"))), CommandError);

    // Removing by position hands back the removed item. Once a is gone as well, two items are
    // left, so position 2 is out of range below.
    EXPECT_EQ(menu.remove_at(2).id, "d");
    menu.remove("a");
    EXPECT_EQ(ids(menu), (std::vector<std::string> { "b", "c" }));
    EXPECT_THROW(menu.remove("a"), CommandError);
    EXPECT_THROW(menu.remove_at(2), CommandError);
    EXPECT_THROW(menu.item("zzz"), CommandError);
}

TEST(NativeMenu, EveryChangeCountsUpTheRevisionAndTagsStay)
{
    auto menu = menu_of(R"([{"id": "a", "text": "A"}, {"id": "b", "text": "B"}])");
    // Taken while b is at index 1. After a is removed b moves to index 0 and must still carry this
    // tag, so a tag can't be derived from the position.
    auto tag_of_b = menu.items()[1].tag;
    auto revision = menu.revision();
    menu.change("a", [](NativeMenuItem& item) { item.text = "A2"; });
    EXPECT_GT(menu.revision(), revision);
    revision = menu.revision();
    menu.remove("a");
    EXPECT_GT(menu.revision(), revision);
    EXPECT_EQ(menu.items()[0].tag, tag_of_b);
    // A change that fails on an unknown id must leave the revision alone, or followers would see a
    // change that never happened.
    revision = menu.revision();
    EXPECT_THROW(menu.change("a", [](NativeMenuItem&) {}), CommandError);
    EXPECT_EQ(menu.revision(), revision);
}

TEST(NativeMenu, ChoosingAnItemAnswersItsIdAndTurnsACheckMarkOver)
{
    auto menu = menu_of(R"([{"id": "quit", "text": "Quit"}, {"id": "mute", "text": "Mute", "checked": false},
        {"id": "off", "text": "Off", "enabled": false}])");
    // Looks the tag up afresh by index, because activate takes an item's tag and not its position
    // or id.
    auto tag = [&](size_t i) { return menu.items()[i].tag; };
    EXPECT_EQ(menu.activate(tag(0)), "quit");
    EXPECT_EQ(menu.activate(tag(1)), "mute");
    EXPECT_EQ(menu.item("mute").checked, true);
    EXPECT_EQ(menu.activate(tag(1)), "mute");
    EXPECT_EQ(menu.item("mute").checked, false);
    // A disabled item and an unknown tag both answer nothing, so the caller has no id to act on.
    EXPECT_EQ(menu.activate(tag(2)), std::nullopt);
    EXPECT_EQ(menu.activate(9999), std::nullopt);
}

TEST(NativeMenu, OpeningReadsWhatTheMenuMirrorsAndAnswersWhetherItChanged)
{
    auto menu = menu_of(R"([{"id": "login", "text": "Start at login", "checked": false}])");
    EXPECT_FALSE(menu.opening()); // no reader: nothing to read

    bool outside = false;
    int reads = 0;
    // The reader changes the item only when the outside state differs. An unconditional change
    // would count up the revision on each opening, and opening() would report a change although
    // the menu looks the same.
    menu.set_on_open([&](NativeMenu& opening) {
        ++reads;
        if (opening.item("login").checked != outside)
            opening.change("login", [&](NativeMenuItem& item) { item.checked = outside; });
    });
    auto revision = menu.revision();
    EXPECT_FALSE(menu.opening());
    EXPECT_EQ(menu.revision(), revision);
    outside = true;
    EXPECT_TRUE(menu.opening());
    EXPECT_EQ(menu.item("login").checked, true);
    EXPECT_GT(menu.revision(), revision);
    EXPECT_FALSE(menu.opening());
    // Three openings came after the reader was set; the one before it is not counted.
    EXPECT_EQ(reads, 3);
}

TEST(Accelerator, ReadsModifiersAndOneKey)
{
    // Modifiers are read in any order and case but written as Ctrl, Alt, Shift, Super. In "Ctrl++"
    // the last plus is the key itself, whereas "Ctrl+" has no key at all. F0 and F25 lie just
    // outside the accepted function keys.
    std::pair<std::string_view, std::optional<std::string>> const cases[] = {
        { "Ctrl+Q", "Ctrl+Q" },
        { "shift+control+alt+super+f12", "Ctrl+Alt+Shift+Super+F12" },
        { "CommandOrControl+Return", "Ctrl+Enter" },
        { "Alt+esc", "Alt+Escape" },
        { "Ctrl++", "Ctrl++" },
        { "PageDown", "PageDown" },
        { "q", "Q" },
        { "Ctrl+", std::nullopt },
        { "Ctrl+QQ", std::nullopt },
        { "Hyper+Q", std::nullopt },
        { "F0", std::nullopt },
        { "F25", std::nullopt },
        { "", std::nullopt },
    };
    for (auto const& [text, expected] : cases) {
        auto accelerator = parse_accelerator(text);
        EXPECT_EQ(accelerator ? std::optional(accelerator->text()) : std::nullopt, expected) << text;
    }
}

}
}
