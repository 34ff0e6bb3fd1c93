// Settings files are replaced whole on Windows too: the new content or the old, and a failed
// replace leaves nothing behind.
#include "platform/atomic_file.hpp"
#include "test_windows.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <set>

namespace mipo {
namespace {

namespace fs = std::filesystem;

// A view of the text, not a copy: the string must outlive the span. A temporary made from a
// literal lives until the end of the full statement, so its span may only be passed straight into
// a call.
std::span<uint8_t const> bytes_of(std::string const& text)
{
    return { reinterpret_cast<uint8_t const*>(text.data()), text.size() };
}

// Binary mode keeps line endings as they are on disk. A missing file reads as empty text, so an
// empty result alone does not prove that the file is there.
std::string read_all(fs::path const& path)
{
    std::ifstream file(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(file), {} };
}

// The temporary stream is closed at the end of the statement, so the text is in the file and the
// handle is released before the next step.
void write(fs::path const& path, std::string const& text) { std::ofstream(path, std::ios::binary) << text; }

std::set<std::wstring> names_in(fs::path const& folder)
{
    std::set<std::wstring> names;
    for (auto const& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().wstring());
    return names;
}

// Sets a file's last-write time this far in the past.
void age(fs::path const& path, std::chrono::seconds by)
{
    HANDLE file = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    FILETIME now {};
    GetSystemTimeAsFileTime(&now);
    // A FILETIME counts steps of 100 nanoseconds, 10,000,000 to a second, so 120 seconds are
    // 1,200,000,000 steps. The two halves are joined first because the subtraction can borrow from
    // the high one.
    uint64_t steps = ((uint64_t(now.dwHighDateTime) << 32) | now.dwLowDateTime) - uint64_t(by.count()) * 10'000'000;
    FILETIME then { DWORD(steps), DWORD(steps >> 32) };
    EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &then));
    CloseHandle(file);
}

TEST(FileReplacement, WritesTheWholeContent)
{
    struct Case {
        char const* name;
        char const* old_content; // nothing: no file yet
        std::string content;
    };
    // The second case writes less than was there, so a leftover tail of the old text would show.
    // The last is 3 << 20 = 3,145,728 letters and then "end", which goes missing if the write
    // stops early.
    Case const cases[] = {
        { "a new file", nullptr, R"({"petHue":200})" },
        { "over an existing file", R"({"petHue":330,"petForm":"legs"})", R"({"petHue":5})" },
        { "empty content", "old", "" },
        { "content larger than one buffer", nullptr, std::string(3 << 20, 'x') + "end" },
    };
    for (auto const& test : cases) {
        SCOPED_TRACE(test.name);
        fs::path const folder = test::fresh_folder();
        fs::path const path = folder / L"zindra-mipo.json";
        if (test.old_content)
            write(path, test.old_content);
        EXPECT_EQ(replace_file(path, bytes_of(test.content)), std::nullopt);
        EXPECT_EQ(read_all(path), test.content);
        EXPECT_EQ(names_in(folder), std::set<std::wstring> { L"zindra-mipo.json" }) << "a temporary file is left";
    }
}

TEST(FileReplacement, FailureLeavesNothingBehind)
{
    fs::path const folder = test::fresh_folder();
    // The parent folder is missing, and the attempt must not create it.
    EXPECT_NE(replace_file(folder / L"missing" / L"zindra-mipo.json", bytes_of("{}")), std::nullopt);
    EXPECT_TRUE(names_in(folder).empty());

    // A folder in the file's place: the new file is written in full before the rename fails.
    fs::create_directory(folder / L"zindra-mipo.json");
    EXPECT_NE(replace_file(folder / L"zindra-mipo.json", bytes_of("{}")), std::nullopt);
    EXPECT_EQ(names_in(folder), std::set<std::wstring> { L"zindra-mipo.json" });
    EXPECT_TRUE(fs::is_directory(folder / L"zindra-mipo.json"));
}

TEST(FileReplacement, ClearsOnlyLeftoversOfWritersThatAreGone)
{
    fs::path const folder = test::fresh_folder();
    struct Leftover {
        wchar_t const* name;
        std::chrono::seconds age;
        bool removed;
    };
    // Only the first is removed: it belongs to this file and is two minutes old. At 5 seconds a
    // writer may still be at work, and the other two names are not temporary files of this target.
    Leftover const leftovers[] = {
        { L"zindra-mipo.json.tmp-0a1b2c3d4e5f6071", std::chrono::seconds(120), true },
        { L"zindra-mipo.json.tmp-8192a3b4c5d6e7f8", std::chrono::seconds(5), false },
        { L"other.json.tmp-0a1b2c3d4e5f6071", std::chrono::seconds(120), false },
        { L"zindra-mipo.json.bak", std::chrono::seconds(120), false },
    };
    for (auto const& leftover : leftovers) {
        write(folder / leftover.name, "half");
        // Has to follow the write, which itself sets the last-write time to now.
        age(folder / leftover.name, leftover.age);
    }
    ASSERT_EQ(replace_file(folder / L"zindra-mipo.json", bytes_of("{}")), std::nullopt);
    auto const names = names_in(folder);
    for (auto const& leftover : leftovers)
        EXPECT_EQ(names.count(leftover.name), leftover.removed ? 0u : 1u) << fs::path(leftover.name).string();
    EXPECT_EQ(read_all(folder / L"zindra-mipo.json"), "{}");
}

TEST(MakePrivateFolder, CreatesMissingFoldersAndRefusesAFileInTheWay)
{
    fs::path const folder = test::fresh_folder();
    fs::path const target = folder / L"Roaming" / L"roz.ududivedad.uru";
    EXPECT_EQ(make_private_folder(target), std::nullopt);
    EXPECT_TRUE(fs::is_directory(target));
    // A folder that is already there counts as success.
    EXPECT_EQ(make_private_folder(target), std::nullopt);

    write(folder / L"file", "x");
    EXPECT_NE(make_private_folder(folder / L"file"), std::nullopt);
    EXPECT_NE(make_private_folder(folder / L"file" / L"below"), std::nullopt);
    EXPECT_NE(make_private_folder(L""), std::nullopt);
    // The refused calls must not have replaced or emptied the file.
    EXPECT_EQ(read_all(folder / L"file"), "x");
}

}
}
