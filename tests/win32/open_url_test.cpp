// Opening addresses: nothing but a web address ever reaches the system's handler, which would
// start programs and open files as readily as web pages.
#include "core/command.hpp"
#include "open_url/open_url.hpp"

#include "platform/win32/system_message.hpp"
#include "test_windows.hpp"

#include <shellapi.h>

#include <gtest/gtest.h>

namespace mipo {
namespace {

std::string utf8(std::filesystem::path const& path) { return reinterpret_cast<char const*>(path.u8string().c_str()); }

TEST(OpenExternalUrl, OtherSchemesAreRefusedAndStartNothing)
{
    std::wstring const target_name = L"refused-target.exe";
    auto target = test::fresh_folder() / target_name;
    std::filesystem::copy_file(test::stand_in_program(), target);

    std::string path = utf8(target);
    std::string file_url = "file:///" + path;
    for (auto const& address :
        { file_url, path, "\"" + path + "\"", std::string("shell:::{20D04FE0-3AEA-1069-A2D8-08002B30309D}") }) {
        EXPECT_THROW(open_external_url(address), CommandError) << address;
        // The system's handler itself is never given such an address either.
        auto error = open_with_default_handler(address);
        ASSERT_TRUE(error) << address;
        EXPECT_FALSE(error->empty());
        EXPECT_FALSE(test::is_running(target_name)) << address;
    }

    // The check above can see a started program: the system's handler starts the same file at once.
    SHELLEXECUTEINFOW execute {};
    execute.cbSize = sizeof execute;
    execute.fMask = SEE_MASK_NOCLOSEPROCESS;
    execute.lpVerb = L"open";
    execute.lpFile = target.c_str();
    execute.nShow = SW_SHOWNORMAL;
    ASSERT_TRUE(ShellExecuteExW(&execute));
    ASSERT_TRUE(execute.hProcess);
    EXPECT_TRUE(test::is_running(target_name));
    TerminateProcess(execute.hProcess, 0);
    WaitForSingleObject(execute.hProcess, INFINITE);
    CloseHandle(execute.hProcess);
}

TEST(OpenExternalUrl, FailuresAreDescribedBySystemMessages)
{
    std::string text = system_message(ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(text.empty());
    EXPECT_NE(text.back(), '\n');
    EXPECT_EQ(text.find("error "), std::string::npos) << text;
    EXPECT_EQ(system_message(0x2000FFFF), "error 536936447");
}

}
}
