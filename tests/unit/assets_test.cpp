/*
 * Checks the web files built into the program and the lookup that unpacks them by path. Two tests
 * walk the real table, one for content and one for the order of kinds. The other two build tables
 * of a single entry, so that path matching and a damaged entry are judged apart from the real
 * files.
 */
#include "core/assets.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace mipo {
namespace {

TEST(Assets, EveryEmbeddedFileDecompresses)
{
    auto table = embedded_assets();
    ASSERT_GE(table.size(), 1u);
    for (auto const& entry : table) {
        auto asset = load_asset(table, entry.path);
        ASSERT_TRUE(asset) << entry.path;
        EXPECT_FALSE(asset->body.empty()) << entry.path;
    }
    auto page = load_asset(table, "/index.html");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->mime_type, "text/html");
    EXPECT_NE(page->body.find("<title>Zindra Mipo</title>"), std::string::npos);
}

TEST(Assets, TableListsImagesThenPageThenStyleThenScript)
{
    auto table = embedded_assets();
    std::vector<std::string_view> kinds;
    for (auto const& entry : table)
        kinds.push_back(mime_type_of(entry.path));
    auto index = std::ranges::find(kinds, "text/html") - kinds.begin();
    for (long i = 0; i < index; ++i)
        EXPECT_EQ(kinds[i], "image/svg+xml");
    EXPECT_TRUE(std::is_sorted(kinds.begin() + index, kinds.end(), [](auto a, auto b) {
        // Page ranks 0, style 1 and the rest 2. Neighbours of equal rank are in order, so several
        // styles or scripts may follow one another.
        auto rank = [](std::string_view k) { return k == "text/html" ? 0 : k == "text/css" ? 1 : 2; };
        return rank(a) < rank(b);
    }));
}

TEST(Assets, UnknownPathsAreNotServed)
{
    unsigned char const packed[] = { 0x8f, 0x00, 0x80, 0x68, 0x69, 0x03 }; // Brotli for "hi"
    AssetEntry const table[] = { { "/index.html", packed } };
    EXPECT_EQ(load_asset(table, "/index.html")->body, "hi");
    // "/" is the one path that stands for another; those below must match exactly, including case
    // and slashes.
    EXPECT_EQ(load_asset(table, "/")->body, "hi");
    for (auto path : { "/missing.js", "/../index.html", "/index.html/", "index.html", "/INDEX.HTML", "/etc/passwd" })
        EXPECT_FALSE(load_asset(table, path)) << path;
}

TEST(Assets, CorruptEntryThrows)
{
    unsigned char const junk[] = { 0xff, 0xff, 0xff };
    AssetEntry const table[] = { { "/index.html", junk } };
    EXPECT_THROW(load_asset(table, "/index.html"), std::runtime_error);
}

}
}
