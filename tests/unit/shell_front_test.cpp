// The shell front over the fake backend: requests and window events between the backend and the
// page, and the choices of pop-up and tray menus reaching the one menu handler.
#include "shell/app_handle.hpp"
#include "test_host.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace mipo {
namespace {

std::shared_ptr<NativeMenu> menu_of(char const* items)
{
    auto menu = std::make_shared<NativeMenu>();
    menu->insert(0, menu_items_from_json(Json::parse(items)));
    return menu;
}

uint32_t tag_of(NativeMenu const& menu, std::string_view id) { return menu.item(id).tag; }

TrayIconState tray_state(std::string id, std::shared_ptr<NativeMenu> menu = nullptr, std::string tooltip = "")
{
    TrayIconState state;
    state.id = std::move(id);
    state.menu = std::move(menu);
    state.tooltip = std::move(tooltip);
    return state;
}

TEST(ShellFront, WindowEventsAlwaysReachThePageAndRequestsReachTheBridge)
{
    TestHost host;
    host.shell.set_request_handler([&](std::string_view request) { return host.bridge.handle(request); });
    int code = host.shell.run([&] {
        ASSERT_TRUE(host.fake.events.has_value());
        auto const& events = *host.fake.events;
        events.on_moved({ 300, -40 });
        events.on_focus(false);
        Json answer = Json::parse(events.on_request(R"({"id":3,"cmd":"app.name","args":{}})"));
        EXPECT_EQ(answer, (Json { { "id", 3 }, { "ok", true }, { "value", "Zindra Mipo" } }));
        events.on_window_closed();
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(host.fake.loop_stopped);
    ASSERT_EQ(host.fake.scripts.size(), 2u);
    EXPECT_NE(host.fake.scripts[0].find(R"({"event":"moved","payload":{"x":300.0,"y":-40.0}})"), std::string::npos)
        << host.fake.scripts[0];
    EXPECT_NE(host.fake.scripts[1].find(R"({"event":"focus","payload":false})"), std::string::npos)
        << host.fake.scripts[1];
}

// A chosen item goes to the menu handler by its id; a check item turns its mark over first, and
// the tray icons hear that their menus changed. Disabled or vanished items do nothing.
TEST(ShellFront, PopupMenuChoicesReachTheMenuHandler)
{
    struct Case {
        std::string chosen;
        std::vector<std::string> handled;
        bool check_turned;
    };
    std::vector<Case> const cases = {
        { "show", { "show" }, false },
        { "mute", { "mute" }, true },
        { "off", {}, false },
        { "gone", {}, false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.chosen);
        TestHost host;
        std::vector<std::string> handled;
        host.shell.set_menu_handler([&](std::string_view id) { handled.emplace_back(id); });
        auto menu = menu_of(R"([{"id": "show", "text": "Show"}, {"id": "mute", "text": "Mute", "checked": false},
            {"id": "off", "text": "Off", "enabled": false}, {"id": "gone", "text": "Gone"}])");
        uint32_t tag = tag_of(*menu, c.chosen);
        if (c.chosen == "gone")
            menu->remove("gone");
        ASSERT_TRUE(host.shell.add_tray(tray_state("t", menu), [] {}));
        host.shell.popup_menu(menu);
        ASSERT_EQ(host.fake.popups.size(), 1u);
        EXPECT_EQ(host.fake.popups[0], menu);
        ASSERT_TRUE(host.fake.choose(tag));
        EXPECT_EQ(handled, c.handled);
        EXPECT_EQ(*menu->item("mute").checked, c.check_turned);
        EXPECT_EQ(host.fake.tray("t")->menu_changes(), c.handled.empty() ? 0 : 1);
    }
}

TEST(ShellFront, TrayIconsOpenTheirMenuAndReportChoices)
{
    TestHost host;
    std::vector<std::string> handled;
    int left_clicks = 0;
    host.shell.set_menu_handler([&](std::string_view id) { handled.emplace_back(id); });
    auto first = menu_of(R"([{"id": "hide", "text": "Hide"}])");
    auto second = menu_of(R"([{"id": "quit", "text": "Quit"}])");
    ASSERT_TRUE(host.shell.add_tray(tray_state("pet", first, "Zindra Mipo"), [&] { ++left_clicks; }));
    EXPECT_FALSE(host.shell.add_tray(tray_state("pet"), [] {})) << "a second icon with the same id";
    ASSERT_EQ(host.fake.trays().size(), 1u);
    FakeTray* tray = host.fake.tray("pet");
    ASSERT_NE(tray, nullptr);
    EXPECT_EQ(tray->state().tooltip, "Zindra Mipo");

    tray->handlers().on_activate();
    EXPECT_EQ(left_clicks, 1);
    tray->handlers().on_context_menu();
    ASSERT_EQ(host.fake.popups.size(), 1u);
    EXPECT_EQ(host.fake.popups[0], first);
    tray->handlers().on_menu_item(tag_of(*first, "hide"));
    EXPECT_EQ(handled, std::vector<std::string> { "hide" });

    // The icon's menu is looked up when it is used, so a new menu takes over at once.
    auto state = *host.shell.tray("pet");
    state.menu = second;
    EXPECT_TRUE(host.shell.update_tray(state));
    EXPECT_EQ(tray->updates(), 1);
    tray->handlers().on_context_menu();
    ASSERT_EQ(host.fake.popups.size(), 2u);
    EXPECT_EQ(host.fake.popups[1], second);
    tray->handlers().on_menu_item(tag_of(*second, "quit"));
    EXPECT_EQ(handled, (std::vector<std::string> { "hide", "quit" }));

    EXPECT_TRUE(host.shell.remove_tray("pet"));
    EXPECT_TRUE(host.fake.trays().empty());
    EXPECT_FALSE(host.shell.remove_tray("pet"));
    EXPECT_FALSE(host.shell.update_tray(state));
}

// The keeper's thread outlives the shell. While the shell runs, its changes reach the main
// thread; once the shell has ended they find nothing to post to, rather than a shell that is gone.
TEST(ShellFront, TheApplicationHandleEmptiesWhenTheShellEnds)
{
    int ran = 0;
    {
        auto backend = std::make_unique<FakeBackend>();
        FakeBackend& fake = *backend;
        Shell shell(std::move(backend));
        fill_app_handle(shell);
        EXPECT_EQ(app_handle(), &shell);
        EXPECT_TRUE(post_to_app([&] { ++ran; }));
        EXPECT_EQ(fake.run_posted(), 1u);
    }
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(app_handle(), nullptr);
    EXPECT_FALSE(post_to_app([&] { ++ran; }));
    EXPECT_EQ(ran, 1);
}

// The payloads of the "cursor" events sent to the page since the last look, oldest first.
std::vector<Json> cursor_reports(FakeBackend& fake)
{
    std::vector<Json> reports;
    for (auto const& script : fake.scripts) {
        auto from = script.find('{');
        auto message = Json::parse(script.substr(from, script.rfind('}') + 1 - from));
        if (message["event"] == "cursor")
            reports.push_back(message["payload"]);
    }
    fake.scripts.clear();
    return reports;
}

// Once the page has asked where the pointer is, it hears of every move while the window is shown,
// and nothing while the pointer rests; a hidden window stops the watch with an empty report, and
// the next question starts it again.
TEST(ShellFront, TheCursorWatchReportsMovesWhileTheWindowIsShown)
{
    TestHost host;
    auto& fake = host.fake;
    auto at = [](double x, double y) { return Json { { "x", x }, { "y", y } }; };

    EXPECT_EQ(host.value("window.cursor_position"), at(640, 360));
    EXPECT_EQ(cursor_reports(fake), std::vector<Json> { at(640, 360) });
    ASSERT_EQ(fake.timers.size(), 1u);
    EXPECT_EQ(fake.timers[0].first, CursorWatch::period);

    for (int i = 0; i < 5; ++i)
        fake.tick_timers();
    EXPECT_TRUE(cursor_reports(fake).empty()) << "a resting pointer is not reported";

    fake.cursor = { 700, 360 };
    fake.tick_timers();
    fake.tick_timers();
    fake.cursor = { 710, 365 };
    fake.tick_timers();
    EXPECT_EQ(cursor_reports(fake), (std::vector<Json> { at(700, 360), at(710, 365) }));

    // Asking again while the watch runs answers and starts nothing more.
    fake.cursor = { 720, 370 };
    EXPECT_EQ(host.value("window.cursor_position"), at(720, 370));
    EXPECT_TRUE(cursor_reports(fake).empty());
    EXPECT_EQ(fake.timers.size(), 1u);
    fake.tick_timers();
    fake.tick_timers();
    EXPECT_TRUE(cursor_reports(fake).empty()) << "the position answered is not reported again";

    fake.window.visible = false;
    fake.tick_timers();
    EXPECT_EQ(cursor_reports(fake), std::vector<Json> { nullptr });
    EXPECT_TRUE(fake.timers.empty());
    EXPECT_EQ(host.value("window.cursor_position"), at(720, 370));
    EXPECT_TRUE(fake.timers.empty()) << "no watch while hidden";

    fake.window.visible = true;
    host.value("window.cursor_position");
    EXPECT_EQ(cursor_reports(fake), std::vector<Json> { at(720, 370) });
    EXPECT_EQ(fake.timers.size(), 1u);
}

}
}
