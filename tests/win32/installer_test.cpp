// The installer made from this build, run silently as a user without administrator rights: it
// puts exactly the program, its uninstaller, a Start-menu shortcut and the uninstall entry in
// place, and its uninstaller takes exactly those away again.
#include "pet_program.hpp"
#include "test_windows.hpp"

#include <shlobj.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace mipo {
namespace {

namespace fs = std::filesystem;

constexpr wchar_t uninstall_key[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\roz.ududivedad.uru";
constexpr wchar_t run_key[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

fs::path known(KNOWNFOLDERID const& id)
{
    PWSTR path = nullptr;
    fs::path folder;
    if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &path)))
        folder = path;
    CoTaskMemFree(path);
    return folder;
}

std::optional<DWORD> run(fs::path const& program, std::wstring const& arguments)
{
    std::wstring command_line = L"\"" + program.wstring() + L"\" " + arguments;
    STARTUPINFOW startup {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process {};
    if (!CreateProcessW(
            program.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return std::nullopt;
    DWORD code = 0;
    bool ended = test::pump_until([&] { return WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0; });
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return ended ? std::optional(code) : std::nullopt;
}

std::optional<std::wstring> registry_text(wchar_t const* key, wchar_t const* name)
{
    wchar_t text[512] = {};
    DWORD size = sizeof text;
    if (RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_REG_SZ, nullptr, text, &size) != ERROR_SUCCESS)
        return std::nullopt;
    return text;
}

bool key_exists(wchar_t const* key)
{
    HKEY handle = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return false;
    RegCloseKey(handle);
    return true;
}

std::set<std::wstring> names_in(fs::path const& folder)
{
    std::set<std::wstring> names;
    for (auto const& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().wstring());
    return names;
}

TEST(Installer, SilentInstallAndUninstallPutAndTakeExactlyTheirFilesAndKeys)
{
    auto folder = known(FOLDERID_LocalAppData) / L"Programs" / L"Zindra Mipo";
    auto shortcut = known(FOLDERID_Programs) / L"Zindra Mipo.lnk";
    ASSERT_FALSE(fs::exists(folder)) << "left by an earlier run";

    ASSERT_EQ(run(test::built_file(MIPO_INSTALLER), L"/S"), 0u);
    ASSERT_TRUE(fs::exists(folder));
    EXPECT_EQ(names_in(folder), (std::set<std::wstring> { L"uninstall.exe", L"zindra-mipo.exe" }));
    EXPECT_TRUE(fs::exists(shortcut));
    EXPECT_EQ(registry_text(uninstall_key, L"DisplayName"), L"Zindra Mipo");
    std::string_view version = MIPO_VERSION;
    EXPECT_EQ(registry_text(uninstall_key, L"DisplayVersion"), std::wstring(version.begin(), version.end()));
    EXPECT_EQ(registry_text(uninstall_key, L"UninstallString"), L"\"" + (folder / L"uninstall.exe").wstring() + L"\"");
    // Starting at login is offered, not chosen for the user.
    EXPECT_EQ(registry_text(run_key, L"Zindra Mipo"), std::nullopt);

    // The uninstaller hands its work to a copy of itself and ends at once, so the work is waited
    // for: the whole of it, as the copy takes the folder away before the shortcut and the key.
    ASSERT_EQ(run(folder / L"uninstall.exe", L"/S"), 0u);
    test::pump_until([&] { return !fs::exists(folder) && !fs::exists(shortcut) && !key_exists(uninstall_key); });
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_FALSE(fs::exists(shortcut));
    EXPECT_FALSE(key_exists(uninstall_key));
}

}
}
