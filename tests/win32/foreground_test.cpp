// Which application is in front, with real processes: copies of the stand-in program under the
// names that matter, and this test process itself.
#include "foreground/foreground_lookup.hpp"

#include "test_windows.hpp"

#include <gtest/gtest.h>

namespace mipo {
namespace {

TEST(ForegroundLookup, NamesAnotherProgramByItsExecutable)
{
    std::pair<std::wstring, std::string> const cases[] = {
        { L"my.tool.exe", "my.tool" },
        { L"Caf\u00e9 \U0001F43E.exe", "Caf\xc3\xa9 \xf0\x9f\x90\xbe" },
    };
    for (auto const& [file_name, name] : cases) {
        test::StandInProgram other(file_name);
        HWND window = other.wait_until_in_front();
        ASSERT_TRUE(window) << name;

        auto process = find_foreground_process();
        ASSERT_TRUE(process) << name;
        EXPECT_EQ(process->pid, other.pid());
        EXPECT_EQ(process->window, reinterpret_cast<uint64_t>(window));
        EXPECT_TRUE(process->executable_path.ends_with("\\" + name + ".exe")) << process->executable_path;

        Json answer = get_foreground_app();
        ASSERT_TRUE(answer.is_object()) << name;
        EXPECT_EQ(answer["name"], name);
        // The shell icon of the executable, as a PNG: its signature is "iVBORw0KGgo" in Base64.
        EXPECT_TRUE(answer["iconDataUrl"].get<std::string>().starts_with("data:image/png;base64,iVBORw0KGgo"))
            << answer["iconDataUrl"];
    }
}

TEST(ForegroundLookup, AnotherCopyOfThisProgramIsNotReported)
{
    test::StandInProgram other(L"Zindra-Mipo.exe");
    ASSERT_TRUE(other.wait_until_in_front());
    auto process = find_foreground_process();
    ASSERT_TRUE(process);
    EXPECT_EQ(process->pid, other.pid());
    EXPECT_EQ(get_foreground_app(), nullptr);
}

TEST(ForegroundLookup, ThisProcessInFrontIsNotReported)
{
    // The other program first, so that the lookup has something else to report if it ignored the owner.
    test::StandInProgram other(L"my.tool.exe");
    ASSERT_TRUE(other.wait_until_in_front());
    test::TestWindow pet(L"MipoPet", L"Zindra Mipo");
    ASSERT_TRUE(pet.bring_to_front());
    EXPECT_FALSE(find_foreground_process().has_value());
    EXPECT_EQ(get_foreground_app(), nullptr);
}

}
}
