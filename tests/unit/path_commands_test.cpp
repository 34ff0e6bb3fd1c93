// The path commands compute names lexically and touch no file: each answers what the path's text
// says, hostile or not, and a path longer than any system takes is refused.
#include "repeat.hpp"
#include "test_host.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace mipo {
namespace {

// Runs tables of calls against the path commands and compares each answer with the value, or the
// failure, written beside it. A test builds its list of cases, and run_cases sends them one at a
// time through a host made afresh for that case, so no state passes from one row to the next. An
// answer is a JSON object: its ok member is checked first, then value or error. The folder test
// keeps one host instead and checks its answers against each other and the environment, because
// the real folders differ between machines.
struct Case {
    std::string cmd;
    Json args;
    Json expected; // the value, or null when the call must fail
};

void run_cases(std::vector<Case> const& cases)
{
    for (auto const& c : cases) {
        SCOPED_TRACE(c.cmd + " " + c.args.dump());
        TestHost host;
        Json answer = host.call(c.cmd, c.args);
        // Null marks a failure, so a row cannot expect a call that succeeds with a null value. A
        // path without an extension, such as "dir.d/file", is therefore a failed call with a text
        // in error.
        if (c.expected.is_null()) {
            EXPECT_EQ(answer["ok"], false) << answer.dump();
            EXPECT_TRUE(answer["error"].is_string());
        } else {
            EXPECT_EQ(answer["ok"], true) << answer.dump();
            EXPECT_EQ(answer["value"], c.expected);
        }
    }
}

Json path(std::string p) { return { { "path", std::move(p) } }; }

TEST(PathCommands, Normalize)
{
    // In "a/b/../c" the ".." takes b away and leaves "a/c". A ".." with nothing before it stays in
    // a relative path but is dropped at the root. "a/.." comes out as ".", while an empty path
    // stays empty.
    run_cases({
        { "path.normalize", path("a/b/../c"), "a/c" },
        { "path.normalize", path("/a/./b//c/"), "/a/b/c/" },
        { "path.normalize", path("a/.."), "." },
        { "path.normalize", path("../../x"), "../../x" },
        { "path.normalize", path("../"), ".." },
        { "path.normalize", path("/../../etc/passwd"), "/etc/passwd" },
        { "path.normalize", path("a\\b"), "a\\b" }, // a backslash is a name character here
        { "path.normalize", path(""), "" },
        { "path.normalize", path("caf\u00e9/\U0001F431.json"), "caf\u00e9/\U0001F431.json" },
        { "path.normalize", Json::object(), nullptr },
        { "path.normalize", { { "path", 5 } }, nullptr },
    });
}

TEST(PathCommands, Join)
{
    // The parts are joined first and normalized as one path: "a", "b" and "../c" give "a/b/../c"
    // and so "a/c". An empty last part leaves a trailing separator, hence "a/". One part that is
    // not a text fails the whole call.
    run_cases({
        { "path.join", { { "paths", { "a", "b", "c.json" } } }, "a/b/c.json" },
        { "path.join", { { "paths", { "a", "b", "../c" } } }, "a/c" },
        { "path.join", { { "paths", { "/home/pet", "..", "..", "..", ".." } } }, "/" },
        { "path.join", { { "paths", { "a", "../../.." } } }, "../.." },
        // A later absolute part starts the path again.
        { "path.join", { { "paths", { "a", "/etc" } } }, "/etc" },
        { "path.join", { { "paths", { "", "a", "" } } }, "a/" },
        { "path.join", { { "paths", Json::array() } }, "" },
        { "path.join", { { "paths", { "a", nullptr } } }, nullptr },
        { "path.join", { { "paths", "a/b" } }, nullptr },
    });
}

// A trailing separator does not name an empty last part: "a/b/" is the folder b in a.
TEST(PathCommands, DirnameAndBasename)
{
    run_cases({
        { "path.dirname", path("/a/b/c.txt"), "/a/b" },
        { "path.dirname", path("a/b/"), "a" },
        { "path.dirname", path("a//b//"), "a" },
        { "path.dirname", path("c.txt"), "" },
        { "path.dirname", path("/"), "/" },
        { "path.dirname", path("/a"), "/" },
        { "path.dirname", path("../.."), ".." },
        { "path.dirname", path(""), "" },
        { "path.basename", path("/a/b/c.txt"), "c.txt" },
        { "path.basename", path("a/b/"), "b" },
        { "path.basename", path("/"), "" },
        { "path.basename", path(""), "" },
        { "path.basename", path("../"), ".." },
        { "path.basename", { { "path", "/a/c.txt" }, { "ext", ".txt" } }, "c" },
        { "path.basename", { { "path", "/a/c.txt" }, { "ext", "txt" } }, "c." },
        { "path.basename", { { "path", "/a/c.txt" }, { "ext", ".json" } }, "c.txt" },
        // The extension is taken off a longer name only, never leaving nothing.
        { "path.basename", { { "path", "/a/.txt" }, { "ext", ".txt" } }, ".txt" },
        { "path.basename", { { "path", "/a/c.txt" }, { "ext", nullptr } }, "c.txt" },
        { "path.basename", { { "path", "/a/c.txt" }, { "ext", 1 } }, nullptr },
    });
}

TEST(PathCommands, ExtnameAndIsAbsolute)
{
    // The last dot of the last part decides, so "archive.tar.gz" gives "gz" and the dot in "dir.d"
    // does not count. A name whose one dot comes first has no extension.
    run_cases({
        { "path.extname", path("a/b.txt"), "txt" },
        { "path.extname", path("archive.tar.gz"), "gz" },
        { "path.extname", path("dir.d/file"), nullptr },
        { "path.extname", path(".bashrc"), nullptr },
        { "path.extname", path(""), nullptr },
        { "path.extname", path("a/b.txt/"), "txt" },
        { "path.is_absolute", path("/a"), true },
        { "path.is_absolute", path("//server/share"), true },
        { "path.is_absolute", path("a/b"), false },
        { "path.is_absolute", path("../"), false },
        { "path.is_absolute", path(""), false },
    });
}

TEST(PathCommands, ResolvesTheUsersFoldersByName)
{
    TestHost host;
    std::string const identifier(host.config.identity.identifier);
    // Without a HOME to compare with, this check is skipped and the rest of the test still runs.
    if (char const* home = std::getenv("HOME"); home && *home) {
        EXPECT_EQ(host.value("path.resolve_directory", { { "directory", "home" } }), home);
    }
    std::string data = host.value("path.resolve_directory", { { "directory", "data" } });
    std::string app_data = host.value("path.resolve_directory", { { "directory", "appData" } });
    EXPECT_TRUE(data.starts_with('/')) << data;
    EXPECT_EQ(app_data, data + "/" + identifier);
    EXPECT_EQ(host.value("path.resolve", { { "directory", "appData" }, { "path", "zindra-mipo.json" } }),
        app_data + "/zindra-mipo.json");
    // Normalizing comes after joining, so the ".." removes the identifier's folder and the result
    // lies beside it, in the data folder.
    EXPECT_EQ(host.value("path.resolve", { { "directory", "appData" }, { "path", "../x/./y" } }), data + "/x/y");

    // Names match exactly: another letter case, a trailing newline or an added ".." makes a name
    // unknown, and the error repeats the text as it was given.
    for (std::string directory : { "", "../", "HOME", "appdata", "appData/..", "appData\n", "/etc" }) {
        SCOPED_TRACE(directory);
        EXPECT_EQ(host.error("path.resolve_directory", { { "directory", directory } }),
            "unknown directory '" + directory + "'");
        EXPECT_EQ(host.error("path.resolve", { { "directory", directory }, { "path", "a" } }),
            "unknown directory '" + directory + "'");
    }
}

// No system takes a path longer than 32,767 characters; refusing longer ones keeps the lexical
// work for one request small.
TEST(PathCommands, PathsLongerThanAnySystemTakesAreRefused)
{
    // 10,922 times 3 bytes is 32,766, and the "a" makes 32,767. The leading ".." parts have
    // nothing to cancel, so normalizing must give the path back unchanged.
    std::string const longest = repeat("../", 10922) + "a"; // 32,767 bytes
    std::string const too_long = longest + "b";
    // Each half has 16,384 bytes, so together they make 32,768, one more than is taken. The
    // accepted pair of 8,191 repeats comes to 32,764.
    std::vector<std::string> const halves { repeat("a/", 8192), repeat("b/", 8192) };
    run_cases({
        { "path.normalize", path(longest), longest },
        { "path.basename", path(longest), "a" },
        { "path.is_absolute", path(longest), false },
        { "path.normalize", path(too_long), nullptr },
        { "path.dirname", path(too_long), nullptr },
        { "path.basename", path(too_long), nullptr },
        { "path.extname", path(too_long), nullptr },
        { "path.is_absolute", path(too_long), nullptr },
        { "path.resolve", { { "directory", "temp" }, { "path", too_long } }, nullptr },
        { "path.basename", { { "path", "a" }, { "ext", too_long } }, nullptr },
        { "path.join", { { "paths", { repeat("a/", 8191), repeat("b/", 8191) } } },
            repeat("a/", 8191) + repeat("b/", 8191) },
        // Parts that are short one by one, but whose joined path is too long.
        { "path.join", { { "paths", halves } }, nullptr },
        { "path.join", { { "paths", Json(std::vector<std::string>(40000, "a")) } }, nullptr },
    });
}

}
}
