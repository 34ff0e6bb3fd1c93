/*
 * Feeds JSON request text to `Bridge::handle`, parses the text that comes back and checks which
 * requests run a command and which are refused. The commands are lambdas that note their run in a
 * local variable or in `RecordingBridge::ran`, because an answer with `ok` false does not by
 * itself prove that the command was left alone. The limits on depth, members and size are each
 * tried at the limit and just past it. The last test also covers `script_for_event`, which wraps
 * an event in script text for the UI.
 */
#include "core/access_list.hpp"
#include "core/bridge.hpp"
#include "repeat.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <set>
#include <stdexcept>
#include <system_error>

namespace mipo {
namespace {

// A bridge whose commands only record that they ran, one for every name on the access list plus
// one that is not on the list.
struct RecordingBridge {
    std::vector<std::string> ran;
    // The commands in this table keep the `this` of the object they were made for, so a
    // RecordingBridge has to stay where it was built: a copy's commands would still write to the
    // first object's `ran`.
    Bridge bridge { make_table() };

    CommandTable make_table()
    {
        CommandTable table;
        for (auto name : access_list())
            table[std::string(name)] = { {}, [this, name](Json const&) {
                                            ran.emplace_back(name);
                                            return Json("done");
                                        } };
        // This command exists but its name is not granted, so a refusal of it can only come from
        // the access list and not from a gap in the table.
        table["window.set_shadow"] = { {}, [this](Json const&) {
                                          ran.emplace_back("window.set_shadow");
                                          return Json();
                                      } };
        return table;
    }

    Json call(std::string const& request) { return Json::parse(bridge.handle(request)); }
    // The id 7 is arbitrary but fixed; the dispatch test looks for it in the answer, whether the
    // command was allowed or not.
    Json call_cmd(std::string const& cmd)
    {
        return call(Json { { "id", 7 }, { "cmd", cmd }, { "args", Json::object() } }.dump());
    }
};

TEST(Bridge, DispatchesOnlyExactNamesOnTheAccessList)
{
    struct Case {
        std::string cmd;
        bool allowed;
    };
    // Names must match byte for byte: a change of case, a space or line break at either end, a
    // prefix or a longer name is refused. The row with the length 19 holds the 18 characters of
    // `get_foreground_app` and a NUL; without the explicit length the string would stop at the NUL
    // and become the allowed name.
    Case const cases[] = {
        { "get_foreground_app", true },
        { "open_external_url", true },
        { "quit_app", true },
        { "Quit_app", false },
        { "QUIT_APP", false },
        { "quit_app ", false },
        { " quit_app", false },
        { "quit_app\n", false },
        { "quit_apps", false },
        { "quit", false },
        { std::string("get_foreground_app\0", 19), false },
        { "window.outer_position", true },
        { "window.set_ignore_cursor_events", true },
        { "store.save", true },
        { "menu.popup", true },
        { "tray.set_tooltip", true },
        { "event.listen", true },
        { "app.version", true },
        { "image.from_bytes", true },
        { "path.join", true },
        { "webview.size", true },
        { "resources.close", true },
        // Shell operations the pet window is not granted, even where a command exists.
        { "window.set_shadow", false },
        { "window.set_skip_taskbar", false },
        { "window.set_decorations", false },
        { "window.Set_position", false },
        { "", false },
    };
    for (auto const& c : cases) {
        // A new bridge for each case starts `ran` empty, so its size is 1 after an allowed name
        // and 0 after a refused one.
        RecordingBridge r;
        Json answer = r.call_cmd(c.cmd);
        EXPECT_EQ(answer["id"], 7) << c.cmd;
        EXPECT_EQ(answer["ok"], c.allowed) << c.cmd;
        EXPECT_EQ(r.ran.size(), c.allowed ? 1u : 0u) << c.cmd;
        if (!c.allowed) {
            EXPECT_TRUE(answer["error"].is_string()) << c.cmd;
        }
    }
}

TEST(Bridge, AccessListCoversEveryFamily)
{
    // Counts names by the part before the first dot: `window.outer_position` adds to "window",
    // while `quit_app` has no dot and adds to "own". Granting or withdrawing an operation changes
    // a count, so the expected numbers below must be changed along with the list.
    std::map<std::string, int> families;
    std::set<std::string_view> unique;
    for (auto name : access_list()) {
        auto dot = name.find('.');
        families[dot == name.npos ? "own" : std::string(name.substr(0, dot))]++;
        unique.insert(name);
    }
    // The set drops repeated names, so equal sizes mean that no name is listed twice; the family
    // counts alone would count a duplicate as another operation.
    EXPECT_EQ(unique.size(), access_list().size());
    std::map<std::string, int> const expected { { "own", 3 }, { "window", 37 }, { "store", 14 }, { "menu", 22 },
        { "tray", 12 }, { "event", 4 }, { "app", 9 }, { "image", 5 }, { "path", 8 }, { "webview", 4 },
        { "resources", 1 } };
    EXPECT_EQ(families, expected);
}

TEST(Bridge, MalformedRequestsAreRefusedWithoutRunningAnything)
{
    // The requests are, in turn, empty or cut-off text, JSON that is not an object, an id that is
    // absent, a string or a fraction, a `cmd` that is absent or a number, and `args` given as an
    // array. Where a name is given it is the granted `quit_app`, which has a command here, so only
    // the shape of the request can be the reason for the refusal.
    for (std::string request : { "", "{", "[]", "null", "\"quit_app\"", R"({"cmd":"quit_app"})",
             R"({"id":"1","cmd":"quit_app"})", R"({"id":1.5,"cmd":"quit_app"})", R"({"id":1})", R"({"id":1,"cmd":5})",
             R"({"id":1,"cmd":"quit_app","args":[]})" }) {
        RecordingBridge r;
        Json answer = r.call(request);
        EXPECT_EQ(answer["ok"], false) << request;
        EXPECT_TRUE(r.ran.empty()) << request;
    }
}

TEST(Bridge, AllowedNameWithoutCommandAnswersAnError)
{
    // With an empty table there is nothing to call for `store.get`, and the bridge has to answer
    // under the request's own id instead of failing in the lookup.
    Bridge bridge { CommandTable {} };
    Json answer = Json::parse(bridge.handle(R"({"id":3,"cmd":"store.get","args":{}})"));
    EXPECT_EQ(answer["ok"], false);
    EXPECT_EQ(answer["error"], "operation 'store.get' is not available");
}

TEST(Bridge, ChecksArgumentTypesBeforeRunning)
{
    // Shared by all three commands: it rises by one per run, so it shows whether a refused call
    // reached its command.
    int runs = 0;
    CommandTable table;
    // The third value, true, makes `label` optional: leaving it out is accepted, but a label of 3
    // is still refused because its type is checked whenever it is present.
    table["window.set_position"]
        = { { { "x", ArgType::Number }, { "y", ArgType::Number }, { "label", ArgType::String, true } },
              [&](Json const&) { return Json(++runs); } };
    table["image.new"]
        = { { { "rgba", ArgType::Bytes }, { "width", ArgType::Integer } }, [&](Json const&) { return Json(++runs); } };
    table["path.join"] = { { { "paths", ArgType::Strings } }, [&](Json const&) { return Json(++runs); } };
    Bridge bridge { std::move(table) };
    auto call = [&](std::string cmd, Json args) {
        return Json::parse(bridge.handle(Json { { "id", 1 }, { "cmd", cmd }, { "args", args } }.dump()));
    };

    struct Case {
        std::string cmd;
        Json args;
        bool ok;
    };
    // `Number` takes 1 and 2.5 but neither "1" nor true; `Integer` refuses 1.5; `Bytes` takes 0 to
    // 255 and refuses 256 and -1; `Strings` refuses a list with one number in it and a bare
    // string.
    Case const cases[] = {
        { "window.set_position", { { "x", 1 }, { "y", 2.5 } }, true },
        { "window.set_position", { { "x", 1 }, { "y", 2 }, { "label", "main" } }, true },
        { "window.set_position", { { "x", 1 } }, false },
        { "window.set_position", { { "x", "1" }, { "y", 2 } }, false },
        { "window.set_position", { { "x", true }, { "y", 2 } }, false },
        { "window.set_position", { { "x", 1 }, { "y", 2 }, { "label", 3 } }, false },
        { "image.new", { { "rgba", { 0, 255 } }, { "width", 1 } }, true },
        { "image.new", { { "rgba", { 0, 256 } }, { "width", 1 } }, false },
        { "image.new", { { "rgba", { 0, -1 } }, { "width", 1 } }, false },
        { "image.new", { { "rgba", { 0, 1 } }, { "width", 1.5 } }, false },
        { "path.join", { { "paths", { "a", "b" } } }, true },
        { "path.join", { { "paths", { "a", 1 } } }, false },
        { "path.join", { { "paths", "a" } }, false },
    };
    int expected_runs = 0;
    for (auto const& c : cases) {
        Json answer = call(c.cmd, c.args);
        EXPECT_EQ(answer["ok"], c.ok) << c.cmd << ' ' << c.args.dump();
        // Adds 1 for an accepted case and 0 for a refused one. After the two good
        // `window.set_position` calls the total is 2 and must stay 2 through the four refused ones
        // that follow.
        expected_runs += c.ok;
        EXPECT_EQ(runs, expected_runs) << c.cmd << ' ' << c.args.dump();
    }
}

TEST(Bridge, CommandErrorsBecomeErrorAnswers)
{
    CommandTable table;
    // The text of a `CommandError` reaches the UI as it is, whereas other exceptions get the
    // command's name in front, as the cases of `EveryExceptionFromACommandBecomesAnErrorAnswer`
    // show.
    table["open_external_url"] = { {}, [](Json const&) -> Json { throw CommandError("no browser"); } };
    Bridge bridge { std::move(table) };
    Json answer = Json::parse(bridge.handle(R"({"id":9,"cmd":"open_external_url","args":{}})"));
    EXPECT_EQ(answer, (Json { { "id", 9 }, { "ok", false }, { "error", "no browser" } }));
}

// A request whose args hold `arrays` arrays one inside the other: with the request object and
// its args, it is nested arrays + 2 levels deep.
std::string nested_request(size_t arrays)
{
    return R"({"id":1,"cmd":"app.name","args":{"a":)" + repeat("[", arrays) + repeat("]", arrays) + "}}";
}

// Parsing, copying, comparing and printing JSON recurse once per level, so a deep enough request
// would exhaust the stack; such requests are refused before anything reads them.
TEST(Bridge, RefusesDeeplyNestedRequestsWithoutRunningAnything)
{
    // `id` is what the refusal must carry: the request's own id where a usable one can be found,
    // even behind the nested part, and null otherwise, so that the caller can still match the
    // error to its request.
    struct Case {
        std::string name;
        std::string request;
        Json id;
    };
    // The million arrays take a little over 2,000,000 bytes, below the size limit of 2,097,152, so
    // depth is what refuses them. `nested_request(Bridge::max_depth - 1)` has 63 arrays and two
    // objects around them, 65 levels against the 64 allowed. The row of objects ends in 60,001
    // braces because the last one closes the request itself.
    std::vector<Case> const cases = {
        { "60,000 arrays in args", nested_request(60000), 1 },
        { "a million arrays, within the size limit", nested_request(1000000), 1 },
        { "60,000 arrays, never closed", R"({"id":1,"cmd":"app.name","args":)" + repeat("[", 60000), nullptr },
        { "60,000 objects in args",
            R"({"id":1,"cmd":"app.name","args":)" + repeat(R"({"a":)", 60000) + "1" + repeat("}", 60001), 1 },
        { "60,000 arrays as the id", R"({"cmd":"app.name","id":)" + repeat("[", 60000) + repeat("]", 60000) + "}",
            nullptr },
        { "60,000 arrays as the name", R"({"id":4,"cmd":)" + repeat("[", 60000) + repeat("]", 60000) + "}", 4 },
        { "60,000 arrays at the top", repeat("[", 60000) + repeat("]", 60000), nullptr },
        { "one level too many", nested_request(Bridge::max_depth - 1), 1 },
        { "one level too many, before the id",
            R"({"args":{"a":)" + repeat("[", Bridge::max_depth - 1) + repeat("]", Bridge::max_depth - 1)
                + R"(},"cmd":"app.name","id":9})",
            9 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingBridge r;
        Json answer = r.call(c.request);
        EXPECT_EQ(answer["ok"], false);
        EXPECT_EQ(answer["id"], c.id);
        // The request that is never closed is also incomplete JSON, so its error text is left open
        // and only the refusal, the null id and the empty record are checked.
        if (c.name.find("never closed") == std::string::npos) {
            EXPECT_EQ(answer["error"], "request nested more than 64 levels deep");
        }
        EXPECT_TRUE(r.ran.empty());
    }
}

// An object's members are kept in their order, so reading one costs the square of their number:
// a request of tiny members past the limit is refused, and reading it builds none of them.
TEST(Bridge, RefusesObjectsWithMoreMembersThanTheLimit)
{
    // Builds an object with numbered keys, such as {"0":0,"1":0} for two members. With "args" it
    // is the args object itself; with any other word it sits in an array under `a`, so args has
    // one member and only a count made at every level finds the large one.
    auto request_with = [](size_t members, std::string const& where) {
        std::string object = "{";
        for (size_t i = 0; i < members; ++i)
            object += (i ? ",\"" : "\"") + std::to_string(i) + "\":0";
        object += "}";
        return where == "args" ? R"({"id":5,"cmd":"app.name","args":)" + object + "}"
                               : R"({"id":5,"cmd":"app.name","args":{"a":[)" + object + "]}}";
    };
    struct Case {
        size_t members;
        std::string where;
        bool ok;
    };
    // The limit of 4096 members passes and 4097 is refused. The 150,000 members come to about 1.5
    // million bytes, still within the size limit, so the member count has to be what stops them.
    for (auto const& c :
        { Case { JsonBounds::max_members, "args", true }, Case { JsonBounds::max_members + 1, "args", false },
            Case { JsonBounds::max_members + 1, "deeper", false }, Case { 150000, "args", false } }) {
        SCOPED_TRACE(std::to_string(c.members) + " members in " + c.where);
        RecordingBridge r;
        Json answer = r.call(request_with(c.members, c.where));
        EXPECT_EQ(answer["ok"], c.ok) << answer.dump().substr(0, 200);
        EXPECT_EQ(answer["id"], 5);
        EXPECT_EQ(r.ran.size(), c.ok ? 1u : 0u);
        if (!c.ok) {
            EXPECT_EQ(answer["error"], "an object in the request has more than 4096 members");
        }
    }
}

TEST(Bridge, RefusesRequestsLargerThanTheLimit)
{
    auto sized = [](size_t size) {
        std::string request = R"({"id":2,"cmd":"app.name","args":{"pad":""}})";
        // Three characters from the end is the gap between the quotes of `pad`, so the padding
        // keeps the JSON valid. The request is 43 bytes before padding, and `size` must not be
        // smaller, since the unsigned subtraction would wrap.
        request.insert(request.size() - 3, size - request.size(), 'x');
        return request;
    };
    struct Case {
        size_t size;
        bool ok;
    };
    for (auto c : { Case { Bridge::max_request_bytes, true }, Case { Bridge::max_request_bytes + 1, false },
             Case { 3 * Bridge::max_request_bytes, false } }) {
        SCOPED_TRACE(c.size);
        RecordingBridge r;
        std::string request = sized(c.size);
        ASSERT_EQ(request.size(), c.size);
        Json answer = r.call(request);
        EXPECT_EQ(answer["ok"], c.ok);
        EXPECT_EQ(r.ran.size(), c.ok ? 1u : 0u);
        if (!c.ok) {
            // A request refused for its size gets a null id even though it has a valid one, unlike
            // the refusals for depth and members, which return the request's id.
            EXPECT_EQ(answer["id"], nullptr);
            EXPECT_EQ(answer["error"], "request larger than 2097152 bytes");
        }
    }
}

// The largest requests the page sends carry pixels as arrays of numbers: a 256 x 256 RGBA icon
// whose every byte is written with three digits still fits, as does the deepest nesting allowed.
TEST(Bridge, RequestsJustWithinTheLimitsArePassedOnWhole)
{
    // Holds the args as the last command saw them, so the test can tell that nothing was cut off
    // or altered on the way in.
    Json received;
    CommandTable table;
    table["image.new"]
        = { { { "rgba", ArgType::Bytes }, { "width", ArgType::Integer }, { "height", ArgType::Integer } },
              [&](Json const& args) {
                  received = args;
                  return Json(1);
              } };
    table["event.emit"] = { { { "event", ArgType::String }, { "payload", ArgType::Any, true } }, [&](Json const& args) {
                               received = args;
                               return args["payload"];
                           } };
    Bridge bridge { std::move(table) };

    // An icon has 256 * 256 * 4 = 262,144 values of four characters each with the comma, about
    // 1,048,600 bytes in all and so half the limit. The last value is added apart because JSON
    // allows no trailing comma.
    std::string icon = R"({"id":1,"cmd":"image.new","args":{"width":256,"height":256,"rgba":[)"
        + repeat("255,", 256 * 256 * 4 - 1) + "255]}}";
    EXPECT_LT(icon.size(), Bridge::max_request_bytes);
    Json answer = Json::parse(bridge.handle(icon));
    EXPECT_EQ(answer["ok"], true) << answer.dump().substr(0, 200);
    EXPECT_EQ(received["rgba"].size(), 256u * 256 * 4);

    // The request object, its args, 61 arrays and the object inside them: 64 levels.
    std::string deepest = repeat("[", Bridge::max_depth - 3) + "{\"k\":\"v\"}" + repeat("]", Bridge::max_depth - 3);
    std::string request = R"({"id":2,"cmd":"event.emit","args":{"event":"e","payload":)" + deepest + "}}";
    answer = Json::parse(bridge.handle(request));
    EXPECT_EQ(answer["ok"], true) << answer.dump();
    EXPECT_EQ(answer["value"], Json::parse(deepest));

    // Brackets inside strings are text, not nesting.
    std::string brackets = repeat("[{", 50000) + "\\\"" + repeat("]", 1000);
    // The payload has 100,000 opening brackets, far past 64 if they counted. The escaped quote
    // before the closing brackets checks that the scan does not take it for the end of the string.
    request = R"({"id":3,"cmd":"event.emit","args":{"event":"[[[","payload":")" + brackets + R"("}})";
    answer = Json::parse(bridge.handle(request));
    EXPECT_EQ(answer["ok"], true) << answer.dump().substr(0, 200);
    EXPECT_EQ(received["payload"], repeat("[{", 50000) + "\"" + repeat("]", 1000));
}

// Whatever a command throws, the bridge answers an error for that request and stays usable;
// nothing reaches the system's callback that called it.
TEST(Bridge, EveryExceptionFromACommandBecomesAnErrorAnswer)
{
    // `fail` stands for the command's body and `error` is the whole expected text: the command's
    // name, a colon and what the exception says. A thrown 42 has no message, so a fixed phrase
    // takes its place.
    struct Case {
        std::string name;
        std::function<Json()> fail;
        std::string error;
    };
    // Several texts are the wording of the JSON library and the C++ standard library, so they can
    // change with those libraries while the bridge stays the same.
    std::vector<Case> const cases = {
        { "JSON type error", [] { return Json(Json("text").get<int>()); },
            "app.name: [json.exception.type_error.302] type must be number, but is string" },
        { "out of memory", []() -> Json { throw std::bad_alloc(); }, "app.name: std::bad_alloc" },
        { "out of range", [] { return Json(std::string("ab").at(5)); },
            "app.name: basic_string::at: __n (which is 5) >= this->size() (which is 2)" },
        { "runtime error", []() -> Json { throw std::runtime_error("the tray went away"); },
            "app.name: the tray went away" },
        { "system error", []() -> Json { throw std::system_error(std::make_error_code(std::errc::io_error), "read"); },
            "app.name: read: Input/output error" },
        { "not an exception", []() -> Json { throw 42; }, "app.name: an unknown failure" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        CommandTable table;
        table["app.name"] = { {}, [&](Json const&) { return c.fail(); } };
        table["app.version"] = { {}, [](Json const&) { return Json("1.0"); } };
        Bridge bridge { std::move(table) };
        std::string text;
        ASSERT_NO_THROW(text = bridge.handle(R"({"id":5,"cmd":"app.name","args":{}})"));
        EXPECT_EQ(Json::parse(text), (Json { { "id", 5 }, { "ok", false }, { "error", c.error } }));
        // Asks the same bridge again after the failure; this request also leaves out `args`, which
        // is accepted for a command without required arguments.
        EXPECT_EQ(Json::parse(bridge.handle(R"({"id":6,"cmd":"app.version"})"))["value"], "1.0");
    }
}

// Whatever a command answers, the UI receives data: the answer is JSON text that it parses, and an
// event is one call whose argument is a JSON literal with every risky character escaped.
TEST(Bridge, StringsReturnedToTheUiCannotRunAsScript)
{
    // Mixes what could end a string, a call or a script element with U+2028 and U+2029, which
    // count as line ends in JavaScript, and a backslash last, which would escape a closing quote.
    std::string const hostile = "\");alert(1);(\"</script><script>alert(2)</script>\u2028\u2029'`${x}\\";
    CommandTable table;
    table["app.name"] = { {}, [&](Json const&) { return Json(hostile); } };
    Bridge bridge { std::move(table) };
    std::string answer = bridge.handle(R"({"id":1,"cmd":"app.name","args":{}})");
    EXPECT_EQ(Json::parse(answer)["value"], hostile);

    std::string script = script_for_event("moved", hostile);
    // The `&&` makes the script do nothing while the page has not yet defined its handler, instead
    // of raising an error.
    std::string const prefix = "window.__mipoHostEvent&&window.__mipoHostEvent(";
    ASSERT_TRUE(script.starts_with(prefix));
    ASSERT_TRUE(script.ends_with(");"));
    std::string literal = script.substr(prefix.size(), script.size() - prefix.size() - 2);
    // The whole argument is one JSON object holding the string unchanged ...
    EXPECT_EQ(Json::parse(literal), (Json { { "event", "moved" }, { "payload", hostile } }));
    // ... and it has no raw quote-breaking, line-ending or non-ASCII characters left.
    for (unsigned char c : literal)
        EXPECT_TRUE(c >= 0x20 && c < 0x7f) << int(c);
}

}
}
