// The device key at rest: only this user gets it back, and a changed blob gives nothing.
#include "platform/key_protection.hpp"

#include <gtest/gtest.h>

namespace mipo {
namespace {

TEST(KeyProtection, RoundTrip)
{
    std::string const secrets[] = {
        "mk_3f9a1c7e5b2d4680a1b2c3d4e5f60718",
        std::string("bytes\0with\0zeros", 16),
        std::string(4096, 'k'),
    };
    for (auto const& secret : secrets) {
        auto blob = protect_secret(secret);
        ASSERT_TRUE(blob) << secret.size();
        EXPECT_EQ(blob->find(secret), std::string::npos) << "the secret is kept in the clear";
        EXPECT_EQ(unprotect_secret(*blob), secret);
    }
}

TEST(KeyProtection, ChangedBlobGivesNothing)
{
    auto blob = protect_secret("mk_3f9a1c7e5b2d4680a1b2c3d4e5f60718");
    ASSERT_TRUE(blob);
    ASSERT_GT(blob->size(), 64u);
    // The blob's version at the start, the encrypted key and the integrity check (its last 20
    // bytes). Wine's blob has fixed stand-ins for the master key and the algorithms in its header
    // and does not check them, so changes there go unnoticed under Wine, unlike on Windows, and
    // are left out here.
    for (size_t at : { size_t(0), blob->size() - 30, blob->size() - 1 }) {
        std::string changed = *blob;
        changed[at] = static_cast<char>(changed[at] ^ 0x01);
        EXPECT_EQ(unprotect_secret(changed), std::nullopt) << "byte " << at;
    }
    EXPECT_EQ(unprotect_secret(blob->substr(0, blob->size() - 1)), std::nullopt);
    EXPECT_EQ(unprotect_secret(""), std::nullopt);
    EXPECT_EQ(unprotect_secret("mk_3f9a1c7e5b2d4680a1b2c3d4e5f60718"), std::nullopt);
}

}
}
