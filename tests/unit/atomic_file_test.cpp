// Settings files are replaced whole: a reader sees the old content or the new, the new file is
// the user's alone, and a failed replace leaves the old file and no temporary one.
#include "platform/atomic_file.hpp"
#include "temp_folder.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <span>

namespace mipo {
namespace {

namespace fs = std::filesystem;

// Sets the process's umask for one scope.
class Umask {
public:
    // umask() sets the new mask and returns the old one, which the destructor puts back. The mask
    // belongs to the whole process, so files written by the test itself inside the scope are
    // affected too.
    explicit Umask(mode_t mask)
        : m_old(umask(mask))
    {
    }
    ~Umask() { umask(m_old); }

private:
    mode_t m_old;
};

std::span<uint8_t const> bytes_of(std::string const& text)
{
    // Only a view: the text must outlive the span. A temporary passed within the same call
    // expression lives long enough.
    return { reinterpret_cast<uint8_t const*>(text.data()), text.size() };
}

std::string read_all(fs::path const& path)
{
    std::ifstream file(path, std::ios::binary);
    // A file that cannot be opened reads as empty text, so a test for empty content needs another
    // check that the file exists.
    return { std::istreambuf_iterator<char>(file), {} };
}

void write(fs::path const& path, std::string const& text) { std::ofstream(path, std::ios::binary) << text; }

mode_t mode_of(fs::path const& path)
{
    struct stat info { };
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    // Keeps the permission bits with setuid, setgid and sticky, and drops the file type that
    // st_mode also holds.
    return info.st_mode & 07777;
}

std::set<std::string> names_in(fs::path const& folder)
{
    std::set<std::string> names;
    for (auto const& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// Sets a file's modification time this far in the past.
void age(fs::path const& path, std::chrono::seconds by)
{
    timespec times[2] {};
    clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= by.count();
    // utimensat takes the access time first and the modification time second; both get the same
    // moment.
    times[1] = times[0];
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(FileReplacement, WritesTheWholeContentOwnerOnly)
{
    struct Case {
        char const* name;
        char const* old_content; // nothing: no file yet
        mode_t old_mode;
        mode_t umask;
        std::string content;
    };
    // The mask 0277 would turn a requested 0600 into 0400, so the expected 0600 shows that the
    // mode does not depend on the umask. The last case is 3 MiB followed by "end", so a write that
    // stops early loses the ending.
    Case const cases[] = {
        { "a new file", nullptr, 0, 022, R"({"petHue":200})" },
        { "over an existing file", R"({"petHue":330,"petForm":"legs"})", 0644, 022, R"({"petHue":5})" },
        { "umask without the owner's write bit", "old", 0600, 0277, "new" },
        { "umask that keeps nothing back", "old", 0666, 0, "new" },
        { "empty content", "old", 0600, 022, "" },
        { "content larger than one write", nullptr, 0, 022, std::string(3 << 20, 'x') + "end" },
    };
    for (auto const& test : cases) {
        SCOPED_TRACE(test.name);
        TempFolder folder;
        fs::path const path = folder.path / "zindra-mipo.json";
        if (test.old_content) {
            write(path, test.old_content);
            ASSERT_EQ(chmod(path.c_str(), test.old_mode), 0);
        }
        {
            // The mask covers only the replacement, so the checks after it run under the usual
            // one.
            Umask mask(test.umask);
            EXPECT_EQ(replace_file(path, bytes_of(test.content)), std::nullopt);
        }
        EXPECT_EQ(read_all(path), test.content);
        // The old file's mode is not carried over: 0644 and 0666 both end as 0600.
        EXPECT_EQ(mode_of(path), 0600u);
        EXPECT_EQ(names_in(folder.path), std::set<std::string> { "zindra-mipo.json" }) << "a temporary file is left";
    }
}

// Every name below the folder with the content of its files.
std::map<std::string, std::string> snapshot(fs::path const& folder)
{
    std::map<std::string, std::string> found;
    // A folder is recorded as "/" in place of content, so an empty folder that appears or
    // disappears changes the snapshot too.
    for (auto const& entry : fs::recursive_directory_iterator(folder))
        found[fs::relative(entry.path(), folder).string()] = entry.is_regular_file() ? read_all(entry.path()) : "/";
    return found;
}

// `arrange` prepares the folder, and the snapshots before and after must then be equal. That
// covers the old file, its content and any temporary file left behind.
void expect_failure_changes_nothing(void (*arrange)(fs::path const& folder), fs::path const& target)
{
    TempFolder folder;
    arrange(folder.path);
    auto const before = snapshot(folder.path);
    auto error = replace_file(folder.path / target, bytes_of("new content"));
    // Takes back the 0500 that the read-only test sets; without write permission, the files in the
    // folder could not be deleted afterwards.
    chmod(folder.path.c_str(), 0700);
    EXPECT_NE(error, std::nullopt);
    EXPECT_EQ(snapshot(folder.path), before);
}

TEST(FileReplacement, FailureLeavesTheOldFileAndNoTemporaryOne)
{
    struct Case {
        char const* name;
        void (*arrange)(fs::path const& folder);
        fs::path target;
    };
    // In the last case the target is empty, so the path ends in a separator and has no file name
    // to replace.
    Case const cases[] = {
        { "the folder is missing", [](fs::path const&) {}, "missing/zindra-mipo.json" },
        // The new file is written in full before the rename fails: what is removed is a whole file.
        { "a folder stands in the file's place",
            [](fs::path const& folder) {
                fs::create_directory(folder / "zindra-mipo.json");
                write(folder / "zindra-mipo.json" / "inside", "kept");
            },
            "zindra-mipo.json" },
        { "no file name", [](fs::path const& folder) { write(folder / "zindra-mipo.json", "old"); }, "" },
    };
    for (auto const& test : cases) {
        SCOPED_TRACE(test.name);
        expect_failure_changes_nothing(test.arrange, test.target);
    }
}

TEST(FileReplacement, ReadOnlyFolderIsRefused)
{
    // Permission bits do not stop root from writing, so the replacement would succeed there.
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    expect_failure_changes_nothing(
        [](fs::path const& folder) {
            write(folder / "zindra-mipo.json", "old");
            chmod(folder.c_str(), 0500);
        },
        "zindra-mipo.json");
}

TEST(FileReplacement, ClearsOnlyLeftoversOfWritersThatAreGone)
{
    TempFolder folder;
    fs::path const path = folder.path / "zindra-mipo.json";
    struct Leftover {
        char const* name;
        std::chrono::seconds age;
        bool removed;
    };
    // A leftover of 120 seconds must go and one of 5 seconds must stay, so the age limit has to
    // lie between the two. The name must begin with the target's full name followed by ".tmp-".
    Leftover const leftovers[] = {
        { "zindra-mipo.json.tmp-a1B2c3", std::chrono::seconds(120), true },
        { "zindra-mipo.json.tmp-old", std::chrono::hours(24 * 30), true },
        // Maybe a second copy of the program writing right now.
        { "zindra-mipo.json.tmp-d4E5f6", std::chrono::seconds(5), false },
        // Another file's, and files that only look alike.
        { "other.json.tmp-g7H8i9", std::chrono::seconds(120), false },
        { "zindra-mipo.json.bak", std::chrono::seconds(120), false },
        { "xzindra-mipo.json.tmp-j1K2l3", std::chrono::seconds(120), false },
    };
    for (auto const& leftover : leftovers) {
        write(folder.path / leftover.name, "half");
        // The age is set after writing, because writing sets the modification time to now.
        age(folder.path / leftover.name, leftover.age);
    }
    // A folder with the name of a leftover is not a file this program wrote.
    fs::create_directory(folder.path / "zindra-mipo.json.tmp-folder");
    age(folder.path / "zindra-mipo.json.tmp-folder", std::chrono::seconds(120));

    // The clearing happens as part of an ordinary successful replacement; no separate call is made
    // for it.
    ASSERT_EQ(replace_file(path, bytes_of("{}")), std::nullopt);
    auto const names = names_in(folder.path);
    for (auto const& leftover : leftovers)
        EXPECT_EQ(names.count(leftover.name), leftover.removed ? 0u : 1u) << leftover.name;
    EXPECT_EQ(names.count("zindra-mipo.json.tmp-folder"), 1u);
    EXPECT_EQ(read_all(path), "{}");
}

TEST(MakePrivateFolder, CreatesMissingFoldersOwnerOnlyAndLeavesExistingOnes)
{
    // With the mask 0277 a requested 0700 would come out as 0500, and nothing could then be
    // created inside the first new folder.
    for (mode_t mask : { mode_t(022), mode_t(0277), mode_t(0) }) {
        SCOPED_TRACE(mask);
        TempFolder folder;
        ASSERT_EQ(chmod(folder.path.c_str(), 0755), 0);
        // Both levels are missing, so the parent has to be created as well, and it must be just as
        // private as the target.
        fs::path const target = folder.path / "share" / "roz.ududivedad.uru";
        {
            Umask scope(mask);
            EXPECT_EQ(make_private_folder(target), std::nullopt);
            // A second time, and with a trailing separator, it is there already.
            EXPECT_EQ(make_private_folder(target), std::nullopt);
            // Appending an empty name adds the trailing separator.
            EXPECT_EQ(make_private_folder(target / ""), std::nullopt);
        }
        EXPECT_EQ(mode_of(folder.path / "share"), 0700u);
        EXPECT_EQ(mode_of(target), 0700u);
        EXPECT_EQ(mode_of(folder.path), 0755u) << "an existing folder was changed";
    }
}

TEST(MakePrivateFolder, RefusesWhatCannotBeAFolder)
{
    TempFolder folder;
    write(folder.path / "file", "x");
    // In turn: a file where the folder should be, a file where its parent should be, and no path
    // at all. The file must come through with its content intact.
    EXPECT_NE(make_private_folder(folder.path / "file"), std::nullopt);
    EXPECT_NE(make_private_folder(folder.path / "file" / "below"), std::nullopt);
    EXPECT_NE(make_private_folder(""), std::nullopt);
    EXPECT_EQ(read_all(folder.path / "file"), "x");
}

}
}
