/*
 * Builds the configuration from the embedded assets and icon and checks its fixed values, then
 * checks that unusable input raises a `ConfigError` in the calling thread.
 */
#include "core/config.hpp"

#include <gtest/gtest.h>

namespace mipo {
namespace {

TEST(Config, BuildsFromTheEmbeddedTablesOnItsOwnThread)
{
    Config config = build_config_on_own_thread(embedded_assets(), application_icon());
    EXPECT_EQ(config.identity.product_name, "Zindra Mipo");
    EXPECT_EQ(config.identity.identifier, "roz.ududivedad.uru");
    EXPECT_EQ(config.window.label, "main");
    EXPECT_EQ(config.window.width, 159);
    EXPECT_EQ(config.window.height, 226);
    EXPECT_EQ(config.icon.size(), 1024u);
}

TEST(Config, RefusesUnusableTables)
{
    unsigned char const small_icon[16] = {};
    EXPECT_THROW(build_config_on_own_thread(embedded_assets(), small_icon), ConfigError);
    // An empty table next to the valid icon, so only the absent assets can cause the error.
    std::span<const AssetEntry> no_page = embedded_assets().first(0);
    EXPECT_THROW(build_config_on_own_thread(no_page, application_icon()), ConfigError);
}

}
}
