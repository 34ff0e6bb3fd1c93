// Starting at login through the current user's Run key, in the Wine prefix's registry.
#include "autostart/autostart.hpp"

#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <string>

namespace mipo {
namespace {

constexpr wchar_t run_key[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t value_name[] = L"Zindra Mipo";

// Empty when the value is missing or is not a plain string, since the flag admits REG_SZ only. The
// size goes in as bytes, 8192 for the 4096 characters.
std::optional<std::wstring> run_value()
{
    wchar_t value[4096] {};
    DWORD size = sizeof value;
    if (RegGetValueW(HKEY_CURRENT_USER, run_key, value_name, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS)
        return std::nullopt;
    return std::wstring(value);
}

// The size counts bytes and includes the closing null: a value of 10 characters is written as 22
// bytes.
void set_run_value(std::wstring const& value)
{
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, run_key, value_name, REG_SZ, value.c_str(),
                  static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
        ERROR_SUCCESS);
}

std::wstring own_path()
{
    wchar_t path[MAX_PATH + 1] {};
    GetModuleFileNameW(nullptr, path, MAX_PATH + 1);
    return path;
}

// Each test starts and ends without a value of that name.
struct RunKeyAutostart : testing::Test {
    // The result is ignored, because the value may well be absent. The destructor cleans up after
    // a failed assertion too. The tests share this one registry value, so they cannot run at the
    // same time in one prefix.
    RunKeyAutostart() { RegDeleteKeyValueW(HKEY_CURRENT_USER, run_key, value_name); }
    ~RunKeyAutostart() override { RegDeleteKeyValueW(HKEY_CURRENT_USER, run_key, value_name); }
};

TEST_F(RunKeyAutostart, TurnsOnAndOff)
{
    EXPECT_FALSE(autostart_enabled());
    // Turning it off when it is off already is a success.
    EXPECT_TRUE(set_autostart(false));

    ASSERT_TRUE(set_autostart(true));
    EXPECT_TRUE(autostart_enabled());
    EXPECT_EQ(run_value(), L"\"" + own_path() + L"\"");
    EXPECT_TRUE(set_autostart(true));
    EXPECT_EQ(run_value(), L"\"" + own_path() + L"\"");

    ASSERT_TRUE(set_autostart(false));
    EXPECT_FALSE(autostart_enabled());
    EXPECT_EQ(run_value(), std::nullopt);
}

TEST_F(RunKeyAutostart, AValueOfTheSameNameForAnotherProgramIsLeftAlone)
{
    // The second one starts this very program but adds an argument, so it is not the exact entry
    // and counts as foreign.
    std::wstring const others[] = {
        L"\"C:\\Program Files\\Other\\other.exe\"",
        L"\"" + own_path() + L"\" --minimized",
        L"",
    };
    for (auto const& foreign : others) {
        set_run_value(foreign);
        EXPECT_FALSE(autostart_enabled());
        // Neither turning on nor turning off may touch a foreign value, so both report failure and
        // the text stays.
        EXPECT_FALSE(set_autostart(true));
        EXPECT_EQ(run_value(), foreign);
        EXPECT_FALSE(set_autostart(false));
        EXPECT_EQ(run_value(), foreign);
    }
}

TEST_F(RunKeyAutostart, TheProgramsPathCountsAsOursInAnyLetterCaseWithOrWithoutQuotes)
{
    std::wstring upper = own_path();
    CharUpperBuffW(upper.data(), static_cast<DWORD>(upper.size()));
    for (auto const& ours : { L"\"" + upper + L"\"", own_path() }) {
        set_run_value(ours);
        EXPECT_TRUE(autostart_enabled());
        ASSERT_TRUE(set_autostart(false));
        EXPECT_EQ(run_value(), std::nullopt);
    }
}

}
}
