// The window and webview commands over the fake backend: queries answer what the backend shows,
// in physical pixels; actions reach the backend with logical pixels; only the pet window, "main",
// is known; sizes and positions the system cannot take are refused.
#include "core/access_list.hpp"
#include "test_host.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace mipo {
namespace {

// Builds a monitor as the monitor queries answer it. The numbers are kept as doubles; they still
// equal whole numbers in an answer, because Json compares numbers by value.
Json monitor_json(std::string name, double x, double y, double width, double height, double scale)
{
    return { { "name", name }, { "position", { { "x", x }, { "y", y } } },
        { "size", { { "width", width }, { "height", height } } }, { "scaleFactor", scale } };
}

TEST(WindowCommands, QueriesAnswerTheBackendsValues)
{
    struct Case {
        std::string cmd;
        std::function<void(FakeBackend&)> arrange;
        Json expected;
    };
    // Cases that use this rest on the fake backend's starting values, such as the dark theme and
    // the inner size of 318 by 452, so a change to those values has to be made here too.
    auto leave = [](FakeBackend&) {};
    // These two must match the fake backend's own monitor list in values and order. They meet at x
    // = 1920, where the left one ends and the right one begins.
    Json const left = monitor_json("left", 0, 0, 1920, 1080, 1);
    Json const right = monitor_json("right", 1920, 0, 2560, 1440, 2);
    // An empty optional in the backend comes out as null. So does the primary monitor once the
    // list is cleared, although its index is left as it was; the list query answers an empty array
    // instead.
    std::vector<Case> const cases = {
        { "window.title", [](FakeBackend& f) { f.window.title = "Shown title"; }, "Shown title" },
        { "window.theme", leave, "dark" },
        { "window.theme", [](FakeBackend& f) { f.window.theme = std::nullopt; }, nullptr },
        { "window.scale_factor", [](FakeBackend& f) { f.window.scale_factor = 1.25; }, 1.25 },
        { "window.inner_position", leave, { { "x", 212 }, { "y", 148 } } },
        { "window.outer_position",
            [](FakeBackend& f) {
                // Left of the origin and between two pixels: the answer must keep both the sign
                // and the fraction.
                f.window.outer_position = { -1910, 7.5 };
            },
            { { "x", -1910 }, { "y", 7.5 } } },
        { "window.inner_size", leave, { { "width", 318 }, { "height", 452 } } },
        { "window.outer_size", leave, { { "width", 342 }, { "height", 512 } } },
        { "window.current_monitor", leave, left },
        { "window.current_monitor", [](FakeBackend& f) { f.current_monitor_index = 1; }, right },
        { "window.current_monitor", [](FakeBackend& f) { f.current_monitor_index = std::nullopt; }, nullptr },
        { "window.primary_monitor", [](FakeBackend& f) { f.primary_monitor_index = 1; }, right },
        { "window.primary_monitor", [](FakeBackend& f) { f.monitor_list.clear(); }, nullptr },
        { "window.available_monitors", leave, Json::array({ left, right }) },
        { "window.available_monitors", [](FakeBackend& f) { f.monitor_list.clear(); }, Json::array() },
        { "window.cursor_position",
            [](FakeBackend& f) {
                // This point lies above both monitors, since they start at y = 0; the cursor is
                // answered as reported, not moved onto the nearest monitor.
                f.cursor = { 3000, -20 };
            },
            { { "x", 3000 }, { "y", -20 } } },
        { "window.get_all_windows", leave, Json::array({ "main" }) },
        { "window.is_always_on_top", leave, true },
        { "window.is_always_on_top", [](FakeBackend& f) { f.window.always_on_top = false; }, false },
        { "window.is_decorated", [](FakeBackend& f) { f.window.decorated = true; }, true },
        { "window.is_enabled", [](FakeBackend& f) { f.window.enabled = false; }, false },
        { "window.is_focused", [](FakeBackend& f) { f.window.focused = true; }, true },
        { "window.is_fullscreen", [](FakeBackend& f) { f.window.fullscreen = true; }, true },
        { "window.is_maximized", [](FakeBackend& f) { f.window.maximized = true; }, true },
        { "window.is_minimized", [](FakeBackend& f) { f.window.minimized = true; }, true },
        { "window.is_resizable", [](FakeBackend& f) { f.window.resizable = true; }, true },
        { "window.is_visible", [](FakeBackend& f) { f.window.visible = false; }, false },
        { "window.is_closable", leave, true },
        { "window.is_maximizable", leave, true },
        { "window.is_minimizable", leave, true },
    };
    for (auto const& c : cases) {
        // Several cases share a command, so the expected value is part of the trace to tell them
        // apart.
        SCOPED_TRACE(c.cmd + " " + c.expected.dump());
        TestHost host;
        c.arrange(host.fake);
        EXPECT_EQ(host.value(c.cmd), c.expected);
        EXPECT_EQ(host.fake.calls, Json::array()) << "a query changed the window";
    }
}

TEST(WindowCommands, MobileOnlyQueriesAnswerErrors)
{
    TestHost host;
    for (auto cmd : { "window.activity_name", "window.scene_identifier" })
        EXPECT_EQ(host.error(cmd), "only available on mobile systems") << cmd;
}

TEST(WindowCommands, MonitorFromPointFindsTheMonitorHoldingThePoint)
{
    struct Case {
        double x, y;
        Json expected;
    };
    Json const left = monitor_json("left", 0, 0, 1920, 1080, 1);
    Json const right = monitor_json("right", 1920, 0, 2560, 1440, 2);
    // A monitor holds x from its left edge up to, but not including, left plus width. The left one
    // ends at 0 + 1920, so 1919.5 is still on it and 1920 is not. The right one ends at 1920 +
    // 2560 = 4480, so 4479 is on it and 4480 is on none, which answers null.
    std::vector<Case> const cases = {
        { 0, 0, left },
        { 1919.5, 1079.5, left },
        { 1920, 0, right }, // a monitor's right and bottom edges belong to the next one
        { 4479, 1439, right },
        { 4480, 10, nullptr },
        { 100, 1080, nullptr }, // below the left monitor, beside the taller right one
        { -1, 0, nullptr },
        { 1e300, -1e300, nullptr },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        TestHost host;
        EXPECT_EQ(host.value("window.monitor_from_point", { { "x", c.x }, { "y", c.y } }), c.expected);
    }
}

TEST(WindowCommands, ActionsReachTheBackend)
{
    struct Case {
        std::string cmd;
        Json args;
        Json call;
    };
    // The last two cases show that naming "main" and passing a null label both mean the pet
    // window, as leaving the label out does.
    std::vector<Case> const cases = {
        { "window.show", Json::object(), Json::array({ "show" }) },
        { "window.hide", Json::object(), Json::array({ "hide" }) },
        { "window.close", Json::object(), Json::array({ "close" }) },
        { "window.set_focus", Json::object(), Json::array({ "set_focus" }) },
        { "window.start_dragging", Json::object(), Json::array({ "start_dragging" }) },
        { "window.toggle_maximize", Json::object(), Json::array({ "toggle_maximize" }) },
        { "window.set_position", { { "x", 10.5 }, { "y", -20 } }, Json::array({ "set_position", 10.5, -20 }) },
        { "window.set_size", { { "width", 159 }, { "height", 226 } }, Json::array({ "set_size", 159, 226 }) },
        { "window.set_always_on_top", { { "value", false } }, Json::array({ "set_always_on_top", false }) },
        { "window.set_ignore_cursor_events", { { "value", true } }, Json::array({ "set_ignore_cursor_events", true }) },
        { "window.show", { { "label", "main" } }, Json::array({ "show" }) },
        { "window.hide", { { "label", nullptr } }, Json::array({ "hide" }) },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.cmd + " " + c.args.dump());
        TestHost host;
        EXPECT_EQ(host.value(c.cmd, c.args), nullptr);
        // The outer array is the whole record: the action must arrive once and bring no second
        // call with it.
        EXPECT_EQ(host.fake.calls, Json::array({ c.call }));
    }
}

// The backend takes logical pixels and reports physical ones; the commands pass both through
// unchanged, so at a scale of 2 the window reports twice what the page asked for.
TEST(WindowCommands, ActionsTakeLogicalPixelsAndQueriesAnswerPhysicalOnes)
{
    // One host for the whole test, because the queries below read what the actions before them
    // left in the fake.
    TestHost host;
    host.fake.window.scale_factor = 2;
    host.value("window.set_position", { { "x", 100 }, { "y", 50.5 } });
    host.value("window.set_size", { { "width", 159 }, { "height", 226 } });
    // Position 100, 50.5 at scale 2 is 200, 101. The extra parentheses around the Json keep the
    // preprocessor from splitting the macro's arguments at the commas in the braces.
    EXPECT_EQ(host.value("window.outer_position"), (Json { { "x", 200 }, { "y", 101 } }));
    EXPECT_EQ(host.value("window.inner_size"), (Json { { "width", 318 }, { "height", 452 } }));
    EXPECT_EQ(host.value("webview.size"), (Json { { "width", 318 }, { "height", 452 } }));
}

// Every window operation takes a label; any window but the pet's is refused before it acts.
TEST(WindowCommands, LabelsOtherThanMainAreRefused)
{
    // Gives each command arguments it would accept, so that the label is the only thing left to
    // refuse. A new window command with required arguments needs its own branch here.
    auto args_for = [](std::string_view cmd) -> Json {
        if (cmd == "window.monitor_from_point" || cmd == "window.set_position")
            return { { "x", 1 }, { "y", 2 } };
        if (cmd == "window.set_size")
            return { { "width", 100 }, { "height", 100 } };
        if (cmd == "window.set_always_on_top" || cmd == "window.set_ignore_cursor_events")
            return { { "value", true } };
        return Json::object();
    };
    int checked = 0;
    for (auto name : access_list()) {
        if (!name.starts_with("window."))
            continue;
        std::string cmd(name);
        // The label is compared exactly: another letter case or a trailing space already names a
        // different window.
        for (Json label : { Json("other"), Json("Main"), Json("main "), Json("") }) {
            SCOPED_TRACE(cmd + " " + label.dump());
            TestHost host;
            Json args = args_for(cmd);
            args["label"] = label;
            // The message repeats the label as it was sent. The mobile-only queries must give this
            // error too, so a wrong label takes precedence over their own answer.
            EXPECT_EQ(host.error(cmd, args), "window '" + label.get<std::string>() + "' not found");
            EXPECT_EQ(host.fake.calls, Json::array());
        }
        ++checked;
    }
    // Guards against a loop that matched nothing. The 37 are the 27 queries tested above, with the
    // two mobile-only ones and the point lookup among them, and the 10 actions; a new window
    // command in the access list raises the number.
    EXPECT_EQ(checked, 37);
}

TEST(WindowCommands, SetSizeRefusesSizesTheShellCannotTake)
{
    struct Case {
        // Held as Json rather than double so that each number keeps its kind, and a 64-bit integer
        // reaches the command without being rounded first.
        Json width, height;
        bool ok;
    };
    // Both limits are allowed values and are compared without rounding: 0.5 is refused although it
    // would round up to 1, and 16384.5 although it is only half a pixel over. One bad side is
    // enough to refuse the size.
    std::vector<Case> const cases = {
        { 1, 1, true },
        { 1.5, 159.25, true },
        { 0.5, 159.25, false },
        { 16384, 16384, true },
        { 16384.5, 100, false },
        { 100, 16385, false },
        { 0, 100, false },
        { 100, -1, false },
        { -0.0, 100, false },
        { 1e9, 1e9, false },
        { 1e300, 1e300, false },
        { 100, -1e300, false },
        { 18446744073709551615ull, 100, false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.width.dump() + " x " + c.height.dump());
        TestHost host;
        Json answer = host.call("window.set_size", { { "width", c.width }, { "height", c.height } });
        EXPECT_EQ(answer["ok"], c.ok) << answer.dump();
        if (c.ok) {
            EXPECT_EQ(host.fake.calls, Json::array({ Json::array({ "set_size", c.width, c.height }) }));
        } else {
            EXPECT_EQ(answer["error"], "window size must be at least 1 and at most 16384 logical pixels a side");
            EXPECT_EQ(host.fake.calls, Json::array()) << "a refused size reached the window";
            // Still the fake's starting size, so the refusal left the window as it was.
            EXPECT_EQ(host.value("window.inner_size"), (Json { { "width", 318 }, { "height", 452 } }));
        }
    }
}

TEST(WindowCommands, SetPositionRefusesPositionsFarOutsideAnyDesktop)
{
    struct Case {
        Json x, y;
        bool ok;
    };
    // The range is inclusive on both axes: 1000000 and -1000000 pass, half a pixel more does not.
    // The last case is the largest signed 64-bit integer, which has to be refused like any other
    // distant value.
    std::vector<Case> const cases = {
        { 0, 0, true },
        { -500, 300.5, true },
        { 1000000, -1000000, true },
        { 1000000.5, 0, false },
        { 0, -1000001, false },
        { 1e300, 0, false },
        { -1e300, 1e300, false },
        { 0, 9223372036854775807ll, false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.x.dump() + ", " + c.y.dump());
        TestHost host;
        Json answer = host.call("window.set_position", { { "x", c.x }, { "y", c.y } });
        EXPECT_EQ(answer["ok"], c.ok) << answer.dump();
        if (c.ok) {
            EXPECT_EQ(host.fake.calls, Json::array({ Json::array({ "set_position", c.x, c.y }) }));
        } else {
            EXPECT_EQ(answer["error"], "window position must be within 1000000 logical pixels of the origin");
            EXPECT_EQ(host.fake.calls, Json::array()) << "a refused position reached the window";
        }
    }
}

// JSON has no NaN or Infinity, and a number too large for a double is not read as one: such
// requests are malformed and move nothing.
TEST(WindowCommands, NumbersBeyondADoubleNeverReachTheWindow)
{
    // Written as raw text and given to the bridge directly, because a Json value built in code
    // could not carry these spellings. 1e400 is past the largest double, about 1.8e308.
    for (std::string request : { R"({"id":1,"cmd":"window.set_position","args":{"x":1e400,"y":0}})",
             R"({"id":1,"cmd":"window.set_size","args":{"width":-1e400,"height":5}})",
             R"({"id":1,"cmd":"window.set_position","args":{"x":NaN,"y":0}})",
             R"({"id":1,"cmd":"window.set_size","args":{"width":Infinity,"height":5}})" }) {
        SCOPED_TRACE(request);
        TestHost host;
        // The answer has to be valid JSON even when the request was not; otherwise parse throws
        // and the test fails.
        Json answer = Json::parse(host.bridge.handle(request));
        EXPECT_EQ(answer["ok"], false);
        EXPECT_EQ(host.fake.calls, Json::array());
    }
}

TEST(WebviewCommands, AnswerTheWebviewsPlaceAndSize)
{
    struct Case {
        std::string cmd;
        std::function<void(FakeBackend&)> arrange;
        Json expected;
    };
    std::vector<Case> const cases = {
        { "webview.position",
            [](FakeBackend& f) {
                // Differs from the window's inner position of 212, 148, so an answer taken from
                // the window instead of the webview would fail.
                f.window.webview_position = { 0, 24 };
            },
            { { "x", 0 }, { "y", 24 } } },
        { "webview.size",
            [](FakeBackend& f) {
                f.window.webview_size = { 300.5, 400 };
            },
            { { "width", 300.5 }, { "height", 400 } } },
        { "webview.get_all_webviews", [](FakeBackend&) {}, Json::array({ "main" }) },
        // Developer tools stay off in the product.
        { "webview.toggle_devtools", [](FakeBackend&) {}, nullptr },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.cmd);
        TestHost host;
        c.arrange(host.fake);
        EXPECT_EQ(host.value(c.cmd), c.expected);
        // For the developer tools command this is the point of the case: it answers like a success
        // but asks nothing of the backend.
        EXPECT_EQ(host.fake.calls, Json::array());
    }
}

}
}
