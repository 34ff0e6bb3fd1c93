// The per-user folders by name: the settings live in %APPDATA%\<identifier>.
#include "platform/known_folders.hpp"

#include <gtest/gtest.h>

#include <windows.h>

namespace mipo {
namespace {

namespace fs = std::filesystem;

// Reads one environment variable as a path. A variable that is unset, empty or too long for the
// buffer gives an empty path.
fs::path environment(wchar_t const* name)
{
    wchar_t value[MAX_PATH + 1] {};
    DWORD length = GetEnvironmentVariableW(name, value, MAX_PATH + 1);
    // The call answers 0 for a missing variable. For a value that does not fit it answers the size
    // needed, terminator included, which is above MAX_PATH, so the buffer is used only in between.
    return length > 0 && length <= MAX_PATH ? fs::path(value) : fs::path();
}

TEST(KnownFolders, NamesTheUsersFolders)
{
    fs::path const roaming = environment(L"APPDATA");
    fs::path const local = environment(L"LOCALAPPDATA");
    fs::path const profile = environment(L"USERPROFILE");
    // With an empty base the expected paths below would be relative, so the test stops here
    // instead.
    ASSERT_FALSE(roaming.empty());
    ASSERT_FALSE(local.empty());
    ASSERT_FALSE(profile.empty());
    struct Case {
        char const* name;
        fs::path expected;
    };
    Case const cases[] = {
        { "appData", roaming / L"roz.ududivedad.uru" },
        { "appConfig", roaming / L"roz.ududivedad.uru" },
        { "appLocalData", local / L"roz.ududivedad.uru" },
        { "appCache", local / L"roz.ududivedad.uru" },
        { "data", roaming },
        { "config", roaming },
        { "localData", local },
        { "cache", local },
        { "home", profile },
    };
    for (auto const& test : cases) {
        auto folder = known_folder(test.name, "roz.ududivedad.uru");
        ASSERT_TRUE(folder) << test.name;
        EXPECT_EQ(folder->lexically_normal(), test.expected.lexically_normal()) << test.name;
    }
    // The identifier is read as UTF-8: the bytes c3 a9 become the one character U+00E9.
    EXPECT_EQ(known_folder("appData", "caf\xc3\xa9")->filename().wstring(), L"caf\u00e9");
    // Names match by exact case, and an unknown or empty one gives nothing rather than some
    // default folder.
    EXPECT_EQ(known_folder("AppData", "roz.ududivedad.uru"), std::nullopt);
    EXPECT_EQ(known_folder("", "roz.ududivedad.uru"), std::nullopt);
}

TEST(KnownFolders, TempHasNoTrailingSeparator)
{
    auto temp = known_folder("temp", "roz.ududivedad.uru");
    ASSERT_TRUE(temp);
    // has_filename is false for a path that ends in a separator, such as C:\Temp\.
    EXPECT_TRUE(temp->has_filename()) << temp->string();
    EXPECT_TRUE(fs::is_directory(*temp));
}

}
}
