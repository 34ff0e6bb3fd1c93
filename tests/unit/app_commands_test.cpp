// The application's own commands and facts, and the closing of whatever the page holds by number.
#include "test_host.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace mipo {
namespace {

// The answers come from the program itself: the list of calls to the fake desktop must stay empty.
// Each case has its own host, so that list covers a single command.
TEST(AppCommands, AnswerTheProgramsIdentity)
{
    struct Case {
        std::string cmd;
        Json expected;
    };
    std::vector<Case> const cases = {
        { "app.name", "Zindra Mipo" },
        { "app.version", MIPO_VERSION },
        { "app.shell_version", MIPO_VERSION },
        { "app.identifier", "roz.ududivedad.uru" },
        { "app.bundle_type", nullptr },
        { "app.supports_multiple_windows", true },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.cmd);
        TestHost host;
        EXPECT_EQ(host.value(c.cmd), c.expected);
        EXPECT_EQ(host.fake.calls, Json::array());
    }
}

TEST(AppCommands, DefaultWindowIconIsANewImageOfTheApplicationIcon)
{
    TestHost host;
    Json first = host.value("app.default_window_icon");
    Json second = host.value("app.default_window_icon");
    ASSERT_TRUE(first.is_number_integer());
    ASSERT_TRUE(second.is_number_integer());
    // Each call makes an image with its own id. The closing steps below rely on that: freeing the
    // first must leave the second in place.
    EXPECT_NE(first, second);
    for (Json const& id : { first, second }) {
        auto const* image = host.shell.resources().image(id.get<uint32_t>());
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->width, 16u);
        EXPECT_EQ(image->height, 16u);
        EXPECT_TRUE(std::ranges::equal(image->rgba, host.config.icon));
    }
    EXPECT_EQ(host.value("resources.close", { { "rid", first } }), nullptr);
    EXPECT_EQ(host.shell.resources().image(first.get<uint32_t>()), nullptr);
    EXPECT_NE(host.shell.resources().image(second.get<uint32_t>()), nullptr);
    EXPECT_EQ(host.error("resources.close", { { "rid", first } }), "no resource with the id " + first.dump());
}

TEST(AppCommands, ListenersAreRegisteredAndRemovedById)
{
    // Each step is an operation and whether it succeeds; ids count from 1.
    struct Step {
        std::string cmd;
        Json args;
        bool ok;
    };
    struct Case {
        std::string name;
        std::vector<Step> steps;
    };
    Step const register_one { "app.register_listener", { { "event", "resumed" } }, true };
    // The id is a Json value, not a number, so the malformed cases can pass a string or a
    // fraction.
    auto remove = [](Json id, bool ok) { return Step { "app.remove_listener", { { "id", id } }, ok }; };
    // 4294967297 is 2^32 + 1, which cut to 32 bits would be 1, the listener registered just before
    // it. Removing 1 afterwards still has to succeed, which shows that the large id did not remove
    // it.
    std::vector<Case> const cases = {
        { "register then remove", { register_one, remove(1, true) } },
        { "removed twice", { register_one, remove(1, true), remove(1, false) } },
        { "never registered", { remove(1, false) } },
        { "the other of two", { register_one, register_one, remove(2, true), remove(1, true), remove(2, false) } },
        { "unknown ids", { register_one, remove(0, false), remove(-1, false), remove(3, false), remove(1, true) } },
        // An id past 32 bits is not the listener whose id it would wrap to.
        { "ids past 32 bits", { register_one, remove(4294967297ll, false), remove(1, true) } },
        { "malformed",
            { { "app.register_listener", Json::object(), false },
                { "app.register_listener", { { "event", 1 } }, false }, remove("1", false), remove(1.5, false) } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        TestHost host;
        // Counts successful registrations within one case. The host is new for each case, so its
        // ids start from 1 again.
        int registered = 0;
        for (auto const& step : c.steps) {
            SCOPED_TRACE(step.cmd + " " + step.args.dump());
            Json answer = host.call(step.cmd, step.args);
            EXPECT_EQ(answer["ok"], step.ok) << answer.dump();
            if (step.ok && step.cmd == "app.register_listener") {
                // The counter goes up before the comparison, so the first registration must answer
                // 1 and the second 2.
                EXPECT_EQ(answer["value"], ++registered);
            }
        }
    }
}

TEST(AppCommands, ListenersAreLimited)
{
    TestHost host;
    for (int i = 0; i < 4096; ++i)
        host.value("app.register_listener", { { "event", "resumed" } });
    // The loop filled all 4096 places, so this is the first registration to be refused.
    EXPECT_EQ(host.error("app.register_listener", { { "event", "resumed" } }), "too many listeners");
    host.value("app.remove_listener", { { "id", 4096 } });
    // Removing one listener makes room for one more. The new id is 4097: the freed 4096 is not
    // given out again, and the refused attempt used up no number.
    EXPECT_EQ(host.value("app.register_listener", { { "event", "resumed" } }), 4097);
}

// The answer goes back first; the loop then ends with the exit code 0 once it runs the posted exit.
TEST(OwnCommands, QuitAppEndsTheLoopAfterAnswering)
{
    TestHost host;
    Json answer;
    // The command has to be called from inside the running loop, so it goes into the function that
    // run() executes.
    int code = host.shell.run([&] {
        answer = host.call("quit_app");
        EXPECT_FALSE(host.fake.loop_stopped) << "the loop stopped before the answer went back";
        // The exit waits as a posted task at this point. Stopping the loop directly would fail the
        // check above, and posting nothing would leave the loop running.
        EXPECT_EQ(host.fake.tasks.size(), 1u);
    });
    // The id is 1 because this is the first call made through this host.
    EXPECT_EQ(answer, (Json { { "id", 1 }, { "ok", true }, { "value", nullptr } }));
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(host.fake.loop_stopped);
    EXPECT_TRUE(host.fake.tasks.empty());
    // The exact list also rules out a second stop or any other call to the desktop on the way out.
    EXPECT_EQ(host.fake.calls, Json::parse(R"([["create_window"],["run_loop"],["stop_loop"]])"));
}

// Only absolute http and https addresses go to the browser; anything else is refused at once,
// before any program is started or any window is brought forward.
TEST(OwnCommands, OpenExternalUrlRefusesAnythingButWebAddresses)
{
    for (std::string url : { "file:///etc/passwd", "javascript:alert(1)", "mailto:a@b.c", "ftp://a.b/",
             "/usr/bin/xterm", "https://", "https:///path", "//mipo.example/a", " https://a.b/",
             "https://a.b/ --new-window", "https://a.b/\n", "", "\"\"" }) {
        SCOPED_TRACE(url);
        TestHost host;
        EXPECT_EQ(host.error("open_external_url", { { "url", url } }), "only http and https addresses are opened");
        EXPECT_EQ(host.fake.calls, Json::array());
        EXPECT_TRUE(host.fake.tasks.empty());
    }
    TestHost host;
    // A missing argument and one of the wrong type have their own messages, so neither is reported
    // as a refused address.
    EXPECT_EQ(host.error("open_external_url", Json::object()), "open_external_url: missing argument 'url'");
    EXPECT_EQ(host.error("open_external_url", { { "url", 1 } }), "open_external_url: argument 'url' must be a string");
}

// Images, menus and tray icons share one space of ids, and resources.close frees any of them;
// closing a tray icon's id also takes the icon out of the tray.
TEST(ResourceCommands, CloseFreesWhateverTheIdHolds)
{
    // `make` creates one resource and returns its id, and `exists` looks that id up by kind. The
    // loop below can then treat all three kinds alike.
    struct Case {
        std::string kind;
        std::function<Json(TestHost&)> make;
        std::function<bool(TestHost&, uint32_t)> exists;
    };
    std::vector<Case> const cases = {
        { "image", [](TestHost& h) { return h.value("app.default_window_icon"); },
            [](TestHost& h, uint32_t id) { return h.shell.resources().image(id) != nullptr; } },
        { "menu",
            [](TestHost& h) {
                return h.value("menu.new", { { "items", { { { "id", "a" }, { "text", "A" } } } } });
            },
            [](TestHost& h, uint32_t id) { return h.shell.resources().menu(id) != nullptr; } },
        { "tray icon",
            [](TestHost& h) {
                return h.value("tray.new", { { "id", "pet-extra" } });
            },
            [](TestHost& h, uint32_t id) {
                // A tray icon is known in two places, by id among the resources and by name in the
                // tray. The two must agree both before and after closing, so the comparison is
                // made on each call.
                bool held = h.shell.resources().tray(id) != nullptr;
                bool shown = h.fake.tray("pet-extra") != nullptr;
                EXPECT_EQ(held, shown) << "the tray shows an icon the page does not hold, or the other way";
                // True only if the shell also finds the icon by name. After closing, the first two
                // are false and so is the result.
                return held && shown && h.shell.tray("pet-extra").has_value();
            } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.kind);
        TestHost host;
        // Something of another kind comes first, so ids are not all 1.
        Json other = host.value("app.default_window_icon");
        Json id = c.make(host);
        ASSERT_TRUE(id.is_number_integer());
        EXPECT_NE(id, other);
        // Without this check, a lookup that never finds anything would pass the one after closing.
        ASSERT_TRUE(c.exists(host, id.get<uint32_t>()));
        EXPECT_EQ(host.value("resources.close", { { "rid", id } }), nullptr);
        EXPECT_FALSE(c.exists(host, id.get<uint32_t>()));
        EXPECT_EQ(host.error("resources.close", { { "rid", id } }), "no resource with the id " + id.dump());
        EXPECT_NE(host.shell.resources().image(other.get<uint32_t>()), nullptr) << "closing one id freed another";
    }
}

TEST(ResourceCommands, CloseRefusesIdsThatNameNothing)
{
    struct Case {
        Json rid;
        std::string error;
    };
    // The integers sit at the edges of 32 and 64 bits, signed and unsigned, and the message must
    // repeat each one unchanged. 1.0 is refused although it is whole, because JSON holds it as a
    // floating-point number, and null counts as missing. The lowest 64-bit value is written as a
    // subtraction because its digits alone do not fit the signed type.
    std::vector<Case> const cases = {
        { 0, "no resource with the id 0" },
        { -1, "no resource with the id -1" },
        { 99, "no resource with the id 99" },
        { 4294967295ll, "no resource with the id 4294967295" },
        // Past 32 bits: not the entry 1 it would wrap to.
        { 4294967297ll, "no resource with the id 4294967297" },
        { 9223372036854775807ll, "no resource with the id 9223372036854775807" },
        { -9223372036854775807ll - 1, "no resource with the id -9223372036854775808" },
        { 18446744073709551615ull, "no resource with the id 18446744073709551615" },
        { 1.0, "resources.close: argument 'rid' must be an integer" },
        { 1e300, "resources.close: argument 'rid' must be an integer" },
        { "1", "resources.close: argument 'rid' must be an integer" },
        { nullptr, "resources.close: missing argument 'rid'" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.rid.dump());
        TestHost host;
        Json held = host.value("app.default_window_icon");
        // The image must have the id 1, since that is the id 4294967297 would wrap to.
        ASSERT_EQ(held, 1);
        EXPECT_EQ(host.error("resources.close", { { "rid", c.rid } }), c.error);
        EXPECT_NE(host.shell.resources().image(1), nullptr);
        EXPECT_EQ(host.shell.resources().size(), 1u);
    }
}

}
}
