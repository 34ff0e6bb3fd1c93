// The device key at rest: only this user gets it back, and a changed blob gives nothing.
#include "platform/key_protection.hpp"

#include <gtest/gtest.h>

namespace mipo {
namespace {

// Windows keeps the keys itself; the vault is for other systems.
KeyVault const vault {};

TEST(KeyProtection, RoundTrip)
{
    std::string const secrets[] = {
        "mk_3f9a1c7e5b2d4680a1b2c3d4e5f60718",
        std::string("bytes\0with\0zeros", 16),
        std::string(4096, 'k'),
    };
    for (auto const& secret : secrets) {
        auto blob = protect_secret(secret, vault);
        ASSERT_TRUE(blob) << secret.size();
        EXPECT_EQ(blob->find(secret), std::string::npos) << "the secret is kept in the clear";
        EXPECT_EQ(unprotect_secret(*blob, vault), secret);
    }
}

TEST(KeyProtection, ChangedBlobGivesNothing)
{
    auto blob = protect_secret("mk_3f9a1c7e5b2d4680a1b2c3d4e5f60718", vault);
    ASSERT_TRUE(blob);
    ASSERT_GT(blob->size(), 64u);
    // The blob's version at the start, the encrypted key and the integrity check (its last 20
    // bytes). Wine's blob has fixed stand-ins for the master key and the algorithms in its header
    // and does not check them, so changes there go unnoticed under Wine, unlike on Windows, and
    // are left out here.
    for (size_t at : { size_t(0), blob->size() - 30, blob->size() - 1 }) {
        std::string changed = *blob;
        changed[at] = static_cast<char>(changed[at] ^ 0x01);
        EXPECT_EQ(unprotect_secret(changed, vault), std::nullopt) << "byte " << at;
    }
    EXPECT_EQ(unprotect_secret(blob->substr(0, blob->size() - 1), vault), std::nullopt);
    EXPECT_EQ(unprotect_secret("", vault), std::nullopt);
    EXPECT_EQ(unprotect_secret("mk_3f9a1c7e5b2d4680a1b2c3d4e5f60718", vault), std::nullopt);
}

TEST(KeyProtection, BlobsCarryTheSystemsMark)
{
    auto blob = protect_secret("mk_3f9a1c7e5b2d4680a1b2c3d4e5f60718", vault);
    ASSERT_TRUE(blob);
    std::string other_provider = *blob;
    other_provider[4] = static_cast<char>(other_provider[4] ^ 0x01);
    // Wine marks its blobs with a stand-in for the provider's GUID, so Windows's mark is written
    // out here: version 1, then df9d8cd0-1501-11d1-8c7a-00c04fc297eb.
    std::string const windows_header("\x01\0\0\0\xd0\x8c\x9d\xdf\x01\x15\xd1\x11\x8c\x7a\0\xc0\x4f\xc2\x97\xeb", 20);
    struct Case {
        std::string bytes;
        bool marked;
    };
    Case const cases[] = {
        { *blob, true },
        { windows_header + blob->substr(20), true },
        { windows_header, false },
        { other_provider, false },
        { blob->substr(0, 20), false },
        { "mk_3f9a1c7e5b2d4680a1b2c3d4e5f60718", false },
        { "", false },
    };
    for (auto const& test : cases)
        EXPECT_EQ(is_protected_blob(test.bytes), test.marked) << testing::PrintToString(test.bytes);
}

}
}
