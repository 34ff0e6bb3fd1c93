// The event commands: an event the page emits comes back to it only while it listens, as one
// script call whose argument is inert data whatever the event carries.
#include "test_host.hpp"

#include <gtest/gtest.h>

#include <string>

namespace mipo {
namespace {

std::string const script_prefix = "window.__mipoHostEvent&&window.__mipoHostEvent(";

// The argument of a recorded event script, checked to be a single call of the page's handler.
Json event_of(std::string const& script)
{
    EXPECT_TRUE(script.starts_with(script_prefix)) << script;
    EXPECT_TRUE(script.ends_with(");")) << script;
    if (script.size() < script_prefix.size() + 2)
        return nullptr;
    return Json::parse(script.substr(script_prefix.size(), script.size() - script_prefix.size() - 2));
}

TEST(EventCommands, EmitsReachThePageOnlyWhileListened)
{
    // Each step is an operation and the events the page receives from it.
    struct Step {
        std::string cmd;
        Json args;
        std::vector<std::string> received;
    };
    struct Case {
        std::string name;
        std::vector<Step> steps;
    };
    Json const poke = { { "event", "pet:poke" }, { "payload", { { "x", 1 } } } };
    std::vector<Case> const cases = {
        { "no listener", { { "event.emit", poke, {} } } },
        { "listened", { { "event.listen", { { "event", "pet:poke" } }, {} }, { "event.emit", poke, { "pet:poke" } } } },
        { "another event listened",
            { { "event.listen", { { "event", "pet:pet" } }, {} }, { "event.emit", poke, {} } } },
        { "to a target",
            { { "event.listen", { { "event", "pet:poke" } }, {} },
                { "event.emit_to", { { "target", "main" }, { "event", "pet:poke" } }, { "pet:poke" } } } },
        { "unlistened",
            { { "event.listen", { { "event", "pet:poke" } }, {} }, { "event.unlisten", { { "id", 1 } }, {} },
                { "event.emit", poke, {} } } },
        { "one of two listeners left",
            { { "event.listen", { { "event", "pet:poke" } }, {} }, { "event.listen", { { "event", "pet:poke" } }, {} },
                { "event.unlisten", { { "id", 2 } }, {} }, { "event.emit", poke, { "pet:poke" } },
                { "event.unlisten", { { "id", 1 } }, {} }, { "event.emit", poke, {} } } },
        { "unknown ids change nothing",
            { { "event.listen", { { "event", "pet:poke" } }, {} }, { "event.unlisten", { { "id", 7 } }, {} },
                { "event.unlisten", { { "id", -1 } }, {} }, { "event.unlisten", { { "id", 0 } }, {} },
                { "event.emit", poke, { "pet:poke" } } } },
        // An id past 32 bits is not the listener whose id it would wrap to.
        { "ids past 32 bits",
            { { "event.listen", { { "event", "pet:poke" } }, {} }, { "event.unlisten", { { "id", 4294967297ll } }, {} },
                { "event.unlisten", { { "id", 18446744073709551615ull } }, {} },
                { "event.emit", poke, { "pet:poke" } } } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        TestHost host;
        for (auto const& step : c.steps) {
            SCOPED_TRACE(step.cmd + " " + step.args.dump());
            host.fake.scripts.clear();
            host.value(step.cmd, step.args);
            ASSERT_EQ(host.fake.scripts.size(), step.received.size());
            for (size_t i = 0; i < step.received.size(); ++i)
                EXPECT_EQ(event_of(host.fake.scripts[i])["event"], step.received[i]);
        }
    }
}

TEST(EventCommands, ListenAnswersADistinctIdForEachListener)
{
    TestHost host;
    Json first = host.value("event.listen", { { "event", "a" } });
    Json second = host.value("event.listen", { { "event", "a" } });
    Json third = host.value("event.listen", { { "event", "b" } });
    ASSERT_TRUE(first.is_number_integer());
    EXPECT_GT(first.get<long long>(), 0);
    EXPECT_NE(first, second);
    EXPECT_NE(second, third);
    EXPECT_NE(first, third);
}

// Whatever the payload holds, the page receives it as data: the script is one call of the page's
// handler with a JSON literal holding the payload unchanged, in printable ASCII only, with no
// character that could end a string, a line or a script element around it.
TEST(EventCommands, PayloadsReachThePageAsInertData)
{
    std::vector<Json> const payloads = {
        "</script><script>alert(1)</script>",
        "\u2028\u2029",
        "\");alert(1);(\"",
        "'`${alert(1)}`\\",
        "<!-- -->]]>&amp;\n\r\t",
        std::string("nul\0byte", 8),
        "caf\u00e9 \U0001F431",
        { { "</script>", { "\u2028", nullptr, 1.5, true } } },
        nullptr,
    };
    for (auto const& payload : payloads) {
        SCOPED_TRACE(payload.dump());
        TestHost host;
        host.value("event.listen", { { "event", "pet:say" } });
        host.value("event.emit", { { "event", "pet:say" }, { "payload", payload } });
        ASSERT_EQ(host.fake.scripts.size(), 1u);
        std::string const& script = host.fake.scripts[0];
        EXPECT_EQ(event_of(script), (Json { { "event", "pet:say" }, { "payload", payload } }));
        std::string literal = script.substr(script_prefix.size());
        for (unsigned char c : literal)
            EXPECT_TRUE(c >= 0x20 && c < 0x7f) << "character " << int(c);
        for (char c : { '<', '>', '&' })
            EXPECT_EQ(literal.find(c), std::string::npos) << c;
    }
}

TEST(EventCommands, EmitWithoutAPayloadSendsNull)
{
    TestHost host;
    host.value("event.listen", { { "event", "pet:nap" } });
    host.value("event.emit", { { "event", "pet:nap" } });
    ASSERT_EQ(host.fake.scripts.size(), 1u);
    EXPECT_EQ(event_of(host.fake.scripts[0]), (Json { { "event", "pet:nap" }, { "payload", nullptr } }));
}

// Event names are short words of letters, digits and - / : _ as on the other systems the page
// runs on; anything else is refused before it is stored or sent.
TEST(EventCommands, RefusesMalformedEventNames)
{
    std::string const longest(256, 'e');
    struct Case {
        std::string name;
        bool ok;
    };
    std::vector<Case> const cases = {
        { "pet:poke", true },
        { "a-b/c_d:E9", true },
        { longest, true },
        { longest + "e", false },
        { "", false },
        { "pet poke", false },
        { "</script>", false },
        { "pet.poke", false },
        { "caf\u00e9", false },
        { std::string("a\0b", 3), false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(Json(c.name).dump());
        TestHost host;
        EXPECT_EQ(host.call("event.listen", { { "event", c.name } })["ok"], c.ok);
        EXPECT_EQ(host.call("event.emit", { { "event", c.name }, { "payload", 1 } })["ok"], c.ok);
        EXPECT_EQ(host.call("event.emit_to", { { "target", "main" }, { "event", c.name } })["ok"], c.ok);
        EXPECT_EQ(host.fake.scripts.size(), c.ok ? 2u : 0u);
    }
    TestHost host;
    EXPECT_FALSE(host.call("event.listen", Json::object())["ok"]);
    EXPECT_FALSE(host.call("event.listen", { { "event", 5 } })["ok"]);
    EXPECT_FALSE(host.call("event.unlisten", { { "id", "1" } })["ok"]);
    EXPECT_FALSE(host.call("event.unlisten", { { "id", 1.5 } })["ok"]);
}

// A page that listens without ever unlistening cannot grow the host's list without bound.
TEST(EventCommands, ListenersAreLimited)
{
    TestHost host;
    Json last;
    for (int i = 0; i < 4096; ++i)
        last = host.value("event.listen", { { "event", "pet:tick" } });
    EXPECT_EQ(host.error("event.listen", { { "event", "pet:tick" } }), "too many event listeners");
    host.value("event.unlisten", { { "id", last } });
    EXPECT_TRUE(host.value("event.listen", { { "event", "pet:tick" } }).is_number_integer());
}

}
}
