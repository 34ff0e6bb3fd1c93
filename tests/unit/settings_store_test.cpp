// The settings file on disk: what a store reads from each kind of file, what it keeps of a
// damaged one, how it writes, and how the device key is kept at rest. Real files in folders of
// the tests' own; the clock that names set-aside copies is the test's.
#include "core/bridge.hpp"
#include "environment_override.hpp"
#include "platform/key_protection.hpp"
#include "repeat.hpp"
#include "store/base64.hpp"
#include "store/damaged_copies.hpp"
#include "store/settings_document.hpp"
#include "store/settings_stores.hpp"
#include "temp_folder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace mipo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

// Secrets of these tests go to a vault of their own name, never to the program's.
constexpr char test_identifier[] = "mipo.settings-store.test";
// The tests search the saved file's bytes for this text; finding it there means that the key was
// written in clear.
constexpr char device_key[] = "3f9a1c7e5b2d4680a1b2c3d4e5f607183f9a1c7e5b2d4680a1b2c3d4e5f60718";

// Binary mode keeps line ends and odd bytes as given. The stream is a temporary, closed at the end
// of the statement, so the bytes can be read back by the very next one. A file already there is
// replaced.
void write(fs::path const& path, std::string_view bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// A file that cannot be opened gives nothing, while an empty file gives an empty text. The tests
// compare with both, so the two must stay apart.
std::optional<std::string> read(fs::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The folder's entries by name, with their bytes.
std::map<std::string, std::string> files_in(fs::path const& folder)
{
    std::map<std::string, std::string> files;
    // An entry that cannot be opened still appears, with empty bytes, so a stray file is noticed
    // by its name.
    for (auto const& entry : fs::directory_iterator(folder))
        files[entry.path().filename().string()] = read(entry.path()).value_or("");
    return files;
}

// The time is in UTC, as the names of set-aside copies are: at(2024, 5, 6, 7, 8, 9) turns up in a
// name as 20240506T070809Z.
system_clock::time_point at(int y, unsigned m, unsigned d, int hh, int mm, int ss)
{
    return sys_days { year { y } / month { m } / day { d } } + hours { hh } + minutes { mm } + seconds { ss };
}

// What a store shows of its document, as one object.
Json shown(SettingsStore const& store)
{
    Json members = Json::object();
    for (auto const& entry : store.entries())
        members[entry[0].get<std::string>()] = entry[1];
    return members;
}

// "zindra-mipo.json" in a folder of its own, read by stores whose clock the test sets. No desktop
// secret store is reachable, so keys are sealed under a key file in the same folder.
struct Settings {
    // Members are made in the order written here, and no_runtime_bus reads the folder's path, so
    // the folder must stay above it.
    TempFolder folder;
    EnvironmentOverride no_bus { "DBUS_SESSION_BUS_ADDRESS", std::nullopt };
    EnvironmentOverride no_runtime_bus { "XDG_RUNTIME_DIR", folder.path.string() };
    system_clock::time_point now = at(2024, 5, 6, 7, 8, 9);

    fs::path file() const { return folder.path / "zindra-mipo.json"; }
    KeyVault vault() const { return { folder.path, test_identifier }; }
    // The clock given to the store refers to this object and reads `now` at the moment it is
    // asked, so the Settings must outlive its stores. Stores made one after another share the file
    // and the vault, which is how the tests play a later run of the program. A load that fails is
    // reported here, in whichever test asked for the store.
    SettingsStore store(Json const& defaults = Json::object())
    {
        SettingsStore store(file(), vault(), [this] { return now; });
        EXPECT_EQ(store.load(defaults), std::nullopt);
        return store;
    }
};

// A JSON text of one member holding `levels` levels of arrays, so the whole nests levels + 1 deep.
std::string nested(size_t levels) { return "{\"a\": " + repeat("[", levels) + repeat("]", levels) + "}"; }

// A JSON object of `count` members holding nothing.
std::string members(size_t count)
{
    std::string text = "{";
    // The names are the numbers themselves, so no two members are alike; members(2) is
    // {"0":0,"1":0}.
    for (size_t i = 0; i < count; ++i)
        text += (i ? ",\"" : "\"") + std::to_string(i) + "\":0";
    return text + "}";
}

// A JSON object of exactly `bytes` bytes.
std::string object_of_size(size_t bytes) { return "{\"pad\":\"" + std::string(bytes - 10, 'x') + "\"}"; }

// Takes each file through the same course: load it, see that loading left the disk alone, change
// one member, save, then look at the whole folder. A damaged file loads without an error, as an
// empty document, and its bytes move to a copy at the first save.
TEST(SettingsFile, EachKindOfFileReadsAndIsKeptOrReplacedOnTheFirstSave)
{
    struct Case {
        char const* what;
        std::optional<std::string> bytes; // nothing: there is no file
        bool damaged; // read as an empty document, and set aside at the first save
    };
    // The limits are tried on both sides. nested(max_depth - 1) is exactly max_depth deep, because
    // the object around the arrays counts as a level, and nested(max_depth) is one level too deep.
    // The member count is tried the same way, at the limit and one above it.
    std::vector<Case> const cases = {
        { "no file", std::nullopt, false },
        { "an empty file", "", false },
        { "one object", R"({"petHue": 200, "petForm": "legs", "windowPosition": {"x": 1, "y": -2}})", false },
        { "an object with a byte order mark", "\xef\xbb\xbf{\"petHue\": 200}", false },
        { "an object as deep as a request may be", nested(Bridge::max_depth - 1), false },
        { "not JSON", "petHue = 200", true },
        { "only spaces", "   \n", true },
        { "an array at the top", R"([{"petHue": 200}])", true },
        { "a text at the top", R"("petHue")", true },
        { "truncated", R"({"petHue": 200, "petF)", true },
        { "two objects", R"({"petHue": 200} {"petHue": 100})", true },
        { "invalid UTF-8 in a text",
            "{\"petForm\": \"bl\xff"
            "b\"}",
            true },
        { "an overlong UTF-8 form", "{\"petForm\": \"\xc0\xaf\"}", true },
        { "a lone surrogate", R"({"petForm": "\ud800"})", true },
        { "one byte larger than the largest", object_of_size(max_settings_bytes + 1), true },
        { "one level deeper than a request may be", nested(Bridge::max_depth), true },
        { "as many members as an object may have", members(JsonBounds::max_members), false },
        { "one member more", members(JsonBounds::max_members + 1), true },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        Settings settings;
        if (c.bytes)
            write(settings.file(), *c.bytes);
        // An empty file is valid for a store but not for the parser, which would throw on it, so
        // it is sorted out before parsing. The parser skips a byte order mark, so that case needs
        // no special care.
        Json expected = c.damaged || !c.bytes || c.bytes->empty() ? Json::object() : Json::parse(*c.bytes);

        auto store = settings.store();
        EXPECT_EQ(shown(store), expected);
        EXPECT_FALSE(store.has_unsaved_changes());
        // Reading alone changes nothing on disk.
        EXPECT_EQ(read(settings.file()), c.bytes);

        // The change gives the save something to write. For a damaged file the new document then
        // holds petSize alone, as nothing of the damaged text is carried over.
        ASSERT_EQ(store.set("petSize", 1.2), std::nullopt);
        ASSERT_EQ(store.save(), std::nullopt);
        expected["petSize"] = 1.2;
        EXPECT_EQ(read(settings.file()), expected.dump(2) + "\n");

        auto files = files_in(settings.folder.path);
        // With the settings file taken out, what remains is what the save left beside it: the copy
        // of a damaged file, or nothing. A leftover temporary file would show here.
        files.erase("zindra-mipo.json");
        if (c.damaged)
            EXPECT_EQ(files,
                (std::map<std::string, std::string> { { "zindra-mipo.json.damaged-20240506T070809Z", *c.bytes } }));
        else
            EXPECT_TRUE(files.empty()) << files.begin()->first;
    }
}

TEST(SettingsFile, ASaveIsOneWholeFileAndLeavesNothingElseBehind)
{
    Settings settings;
    write(settings.file(), R"({"petHue": 200})");
    auto store = settings.store();
    // The rounds store 0.9, 1.0 and 1.1, so each save replaces a file that the one before it
    // wrote, and a save that did nothing would leave the old number to be found.
    for (int size = 0; size < 3; ++size) {
        ASSERT_EQ(store.set("petSize", 0.9 + size * 0.1), std::nullopt);
        ASSERT_EQ(store.save(), std::nullopt);
        EXPECT_FALSE(store.has_unsaved_changes());
        auto files = files_in(settings.folder.path);
        ASSERT_EQ(files.size(), 1u) << std::prev(files.end())->first;
        EXPECT_EQ(
            Json::parse(files["zindra-mipo.json"]), (Json { { "petHue", 200 }, { "petSize", 0.9 + size * 0.1 } }));
    }
    // Another store of the same file reads what was saved.
    EXPECT_EQ(shown(settings.store()), (Json { { "petHue", 200 }, { "petSize", 0.9 + 0.2 } }));
}

TEST(SettingsFile, AFolderThatCannotBeWrittenFailsTheSaveAndKeepsTheValues)
{
    TempFolder temp;
    // No folder can be made below a plain file, whoever runs the test, so this save is sure to
    // fail. Taking away write permission would not stop a superuser.
    write(temp.path / "a-file", "not a folder");
    struct Case {
        char const* what;
        fs::path folder;
    };
    std::vector<Case> const cases = {
        { "the data folder's place is taken by a file", temp.path / "a-file" / "data" },
        // Without a data folder nothing may land in whatever folder the program runs in.
        { "there is no data folder", fs::path() },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        SettingsStore store(
            c.folder / "zindra-mipo.json", { c.folder, test_identifier }, [] { return at(2024, 1, 1, 0, 0, 0); });
        ASSERT_EQ(store.load(Json::object()), std::nullopt);
        ASSERT_EQ(store.set("petHue", 200), std::nullopt);
        // A failed save loses nothing: the value stays in memory and the store still counts as
        // changed, so a later save can try again.
        EXPECT_EQ(store.save(), "the settings could not be saved");
        EXPECT_EQ(store.get("petHue"), Json(200));
        EXPECT_TRUE(store.has_unsaved_changes());
        // With an empty folder the store's path is the bare file name, which the system would look
        // up in the working directory. This check looks there.
        EXPECT_FALSE(fs::exists("zindra-mipo.json"));
    }
}

TEST(SettingsFile, ADamagedFileThatCannotBeSetAsideIsNeverOverwritten)
{
    // The set-aside copy's name would be longer than a file name may be.
    Settings settings;
    // The name has 250 characters, within the 255 that common file systems allow. The copy's name
    // adds ".damaged-20240101T000000Z", 25 more, and no longer fits.
    fs::path const file = settings.folder.path / (std::string(245, 'n') + ".json");
    write(file, "{damaged");
    SettingsStore store(file, settings.vault(), [] { return at(2024, 1, 1, 0, 0, 0); });
    ASSERT_EQ(store.load(Json::object()), std::nullopt);
    ASSERT_EQ(store.set("petHue", 200), std::nullopt);

    // The damaged file has to be set aside before the new one takes its place. When that step
    // fails, the save stops, since going on would destroy the one copy of the user's bytes.
    EXPECT_EQ(store.save(), "the settings could not be saved");
    EXPECT_EQ(files_in(settings.folder.path),
        (std::map<std::string, std::string> { { file.filename().string(), "{damaged" } }));
    EXPECT_EQ(store.get("petHue"), Json(200));
    // It is tried again at the next save.
    EXPECT_EQ(store.save(), "the settings could not be saved");
    EXPECT_EQ(read(file), "{damaged");
}

TEST(SettingsFile, TheDocumentNeverGrowsPastTheLargestFile)
{
    Settings settings;
    auto store = settings.store();
    // What is left for the text once the rest of the file is counted. An indented {"pad": ""} with
    // its line ends takes 16 bytes, so of 1,048,576 bytes 1,048,560 remain.
    size_t const room = max_settings_bytes - serialize_settings({ { "pad", "" } }).size();
    std::string const too_large = "the settings would be larger than 1048576 bytes";

    ASSERT_EQ(store.set("pad", std::string(room, 'x')), std::nullopt);
    // A refused set changes nothing. Neither the new member nor the longer text may be left in the
    // document, which the keys and the length of pad show below.
    EXPECT_EQ(store.set("more", 1), too_large);
    EXPECT_EQ(store.set("pad", std::string(room + 1, 'x')), too_large);
    EXPECT_EQ(store.keys(), std::vector<std::string> { "pad" });
    EXPECT_EQ(store.get("pad")->get<std::string>().size(), room);

    ASSERT_EQ(store.save(), std::nullopt);
    // The limit counts the bytes as saved, indentation and last newline included, so the fullest
    // document makes a file of exactly the limit.
    EXPECT_EQ(fs::file_size(settings.file()), max_settings_bytes);
    // What was saved reads back whole.
    EXPECT_EQ(settings.store().get("pad")->get<std::string>().size(), room);
    // Making it smaller is always possible.
    EXPECT_EQ(store.set("pad", "x"), std::nullopt);
    EXPECT_EQ(store.set("more", 1), std::nullopt);
}

TEST(SettingsFile, ACompactFileThatOnlyFitsUnindentedIsReadButNotSavedLarger)
{
    // The file is valid and under the limit as written, but larger than the limit indented: each
    // "0," of the array takes a line of its own.
    Settings settings;
    // The array has 209,715 zeros. Written compactly each takes 2 bytes, about 419,000 in all;
    // indented, each takes four spaces, "0," and a newline, 7 bytes, which makes about 1,468,000.
    Json members = { { "pad", Json(std::vector<int>(max_settings_bytes / 5, 0)) } };
    // These two hold the test's own premise. If the limit or the layout changed so that the
    // document fitted both ways or neither, the checks below would prove nothing.
    ASSERT_LT(members.dump().size(), max_settings_bytes);
    ASSERT_GT(serialize_settings(members).size(), max_settings_bytes);
    write(settings.file(), members.dump());
    auto store = settings.store();
    EXPECT_EQ(shown(store), members);

    // The two refusals differ: set speaks of the document as it would become, save of the document
    // as it is. Loading has measured the file as written, so a document too large to save can be
    // in memory.
    EXPECT_EQ(store.set("more", 1), "the settings would be larger than 1048576 bytes");
    EXPECT_EQ(store.save(), "the settings are larger than 1048576 bytes");
    EXPECT_EQ(read(settings.file()), members.dump());
}

TEST(SettingsFile, DefaultsFillWhatTheFileLacksAndResetGoesBackToThem)
{
    Settings settings;
    write(settings.file(), R"({"petHue": 200, "petForm": "legs"})");
    // The file wins over the defaults: petHue is 200 and not 330, petSize comes from the defaults,
    // and petForm, which has no default, is kept from the file.
    auto store = settings.store({ { "petHue", 330 }, { "petSize", 1.05 } });
    EXPECT_EQ(shown(store), (Json { { "petHue", 200 }, { "petSize", 1.05 }, { "petForm", "legs" } }));

    // Clearing removes the defaults' members as well. Resetting puts those back but not the
    // file's, so petForm stays away until the file is read again.
    store.clear();
    EXPECT_EQ(store.length(), 0u);
    store.reset();
    EXPECT_EQ(shown(store), (Json { { "petHue", 330 }, { "petSize", 1.05 } }));
    EXPECT_TRUE(store.has_unsaved_changes());

    // Reloading reads the file again over the defaults and drops what was not saved.
    store.reload();
    EXPECT_EQ(shown(store), (Json { { "petHue", 200 }, { "petSize", 1.05 }, { "petForm", "legs" } }));
    EXPECT_FALSE(store.has_unsaved_changes());
    // The new file has no petHue, so the default 330 returns. A reload starts from the defaults
    // and not from the values held before it, or 200 would still be there.
    write(settings.file(), R"({"petForm": "arms"})");
    store.reload();
    EXPECT_EQ(shown(store), (Json { { "petHue", 330 }, { "petSize", 1.05 }, { "petForm", "arms" } }));

    // Defaults too large for a settings file are refused whole.
    SettingsStore refused(settings.file(), settings.vault(), [] { return at(2024, 1, 1, 0, 0, 0); });
    EXPECT_EQ(refused.load({ { "pad", std::string(max_settings_bytes, 'x') } }),
        "the settings would be larger than 1048576 bytes");
    // The file on disk is valid, yet its petForm is not taken either: a load that refuses its
    // defaults leaves the store empty.
    EXPECT_EQ(refused.length(), 0u);
}

TEST(SettingsFile, MembersKeepTheirOrderAndValuesPassUnchanged)
{
    Settings settings;
    auto store = settings.store();
    Json const value = Json::parse(R"({"z": [1, 2.5, "caf\u00e9", null, true], "a": {"b": {}}})");
    ASSERT_EQ(store.set("second", value), std::nullopt);
    ASSERT_EQ(store.set("first", nullptr), std::nullopt);
    // Setting a name that is there already changes its value and keeps its place, so "second"
    // stays first in the lists below.
    ASSERT_EQ(store.set("second", 7), std::nullopt);
    ASSERT_EQ(store.set("third", value), std::nullopt);

    EXPECT_EQ(store.keys(), (std::vector<std::string> { "second", "first", "third" }));
    EXPECT_EQ(store.values(), (Json { 7, nullptr, value }));
    EXPECT_EQ(store.entries(), Json::parse(R"([["second", 7], ["first", null], ["third", )" + value.dump() + "]]"));
    EXPECT_TRUE(store.has("first"));
    // A member holding null is present and gives a null value, while a missing one gives no value
    // at all. Callers must not treat the two as one.
    EXPECT_EQ(store.get("first"), Json());
    EXPECT_EQ(store.get("missing"), std::nullopt);

    EXPECT_TRUE(store.erase("first"));
    EXPECT_FALSE(store.erase("first"));
    EXPECT_EQ(store.length(), 2u);
    ASSERT_EQ(store.save(), std::nullopt);
    // Entries are an array of pairs, so this comparison also checks that the order survives the
    // file.
    EXPECT_EQ(settings.store().entries(), store.entries());
}

TEST(DamagedCopies, TheThreeNewestCopiesOfAFileAreKept)
{
    TempFolder folder;
    fs::path const file = folder.path / "s.json";
    // Names that are not copies of this file are never touched.
    std::map<std::string, std::string> const others = {
        { "s.json.damaged-yesterday", "other" },
        { "s.json.damaged-20200101T000000Z.bak", "other" },
        { "s.json.damaged-20200101T000000Z-", "other" },
        { "s.json.damaged-20200101T0000001Z", "other" },
        { "t.json.damaged-20200101T000000Z", "other" },
    };
    // These files stay in the folder through all the steps and are added to what each step
    // expects. Most bear a stamp from 2020, older than any copy made here, so a clean-up that
    // matched names loosely would take them first.
    for (auto const& [name, bytes] : others)
        write(folder.path / name, bytes);

    auto const t0 = at(2024, 1, 1, 0, 0, 0);
    struct Step {
        std::string bytes;
        system_clock::time_point now;
        // Keyed by what follows "s.json.damaged-" in the copy's name.
        std::map<std::string, std::string> copies; // after the step
    };
    std::vector<Step> const steps = {
        { "1", t0, { { "20240101T000000Z", "1" } } },
        { "2", t0, { { "20240101T000000Z", "1" }, { "20240101T000000Z-1", "2" } } },
        { "3", t0 + 1s, { { "20240101T000000Z", "1" }, { "20240101T000000Z-1", "2" }, { "20240101T000001Z", "3" } } },
        { "4", t0 + 2s, { { "20240101T000000Z-1", "2" }, { "20240101T000001Z", "3" }, { "20240101T000002Z", "4" } } },
        // The counter goes on from the newest copy of the second, not from a freed name.
        { "5", t0, { { "20240101T000000Z-2", "5" }, { "20240101T000001Z", "3" }, { "20240101T000002Z", "4" } } },
        // A clock that went back still keeps the copy just made.
        { "6", t0 - 24h, { { "20231231T000000Z", "6" }, { "20240101T000001Z", "3" }, { "20240101T000002Z", "4" } } },
    };
    // The steps build on each other in one folder, so their order matters. Step 4 makes a fourth
    // copy, and the oldest goes: the one without a counter, which comes before "-1". Step 5
    // returns to that second, finds "-1" and makes "-2", after which "-1" is the oldest. Step 6
    // makes the copy with the earliest stamp of all, and "-2" goes in its stead.
    for (auto const& step : steps) {
        SCOPED_TRACE(step.bytes);
        // The file is written anew for each step because keeping a copy moves it away; s.json
        // itself is not among the files expected afterwards.
        write(file, step.bytes);
        ASSERT_TRUE(keep_damaged_copy(file, step.now));
        auto expected = others;
        for (auto const& [stamp, bytes] : step.copies)
            expected["s.json.damaged-" + stamp] = bytes;
        EXPECT_EQ(files_in(folder.path), expected);
    }
    // A file that is gone has nothing to keep.
    EXPECT_TRUE(keep_damaged_copy(file, t0 + 10s));
    EXPECT_EQ(files_in(folder.path).size(), others.size() + 3);
}

TEST(SettingsDeviceKey, IsKeptProtectedAndReadBackPlain)
{
    Settings settings;
    auto store = settings.store();
    ASSERT_EQ(store.set("mipoDeviceKey", device_key), std::nullopt);
    ASSERT_EQ(store.set("petHue", 200), std::nullopt);
    ASSERT_EQ(store.save(), std::nullopt);

    std::string text = read(settings.file()).value();
    EXPECT_EQ(text.find(device_key), std::string::npos) << text;
    // The sealed key is raw bytes, which a JSON text cannot hold as they are, so the file carries
    // them in base64.
    auto blob = base64_decode(Json::parse(text)["mipoDeviceKey"].get<std::string>());
    ASSERT_TRUE(blob);
    EXPECT_TRUE(is_protected_blob(*blob));

    // The store that set it and one that reads the file both give it back plain.
    auto check = [](SettingsStore const& reader) {
        EXPECT_EQ(reader.get("mipoDeviceKey"), Json(device_key));
        EXPECT_TRUE(reader.has("mipoDeviceKey"));
        EXPECT_EQ(reader.entries(),
            Json::parse(std::string(R"([["mipoDeviceKey", ")") + device_key + R"("], ["petHue", 200]])"));
    };
    check(store);
    // This store has nothing in memory from the first one. It must open the blob with what lies in
    // the folder, as the program does after a restart.
    check(settings.store());
    // Protecting twice gives two blobs: the file never shows that the key is the same.
    ASSERT_EQ(store.set("mipoDeviceKey", device_key), std::nullopt);
    ASSERT_EQ(store.save(), std::nullopt);
    EXPECT_NE(read(settings.file()), text);
}

TEST(SettingsDeviceKey, AKeyWrittenInClearIsReadAndProtectedAtOnce)
{
    Settings settings;
    write(settings.file(), std::string(R"({"petHue": 200, "mipoDeviceKey": ")") + device_key + "\"}");
    // Loading writes here, unlike for other files: a key found in clear is sealed and the file
    // saved before load returns. No save is called in this test, so the text read below is that
    // write.
    auto store = settings.store();
    EXPECT_EQ(store.get("mipoDeviceKey"), Json(device_key));

    std::string text = read(settings.file()).value();
    EXPECT_EQ(text.find(device_key), std::string::npos) << text;
    Json saved = Json::parse(text);
    EXPECT_EQ(saved["petHue"], 200);
    auto blob = base64_decode(saved["mipoDeviceKey"].get<std::string>());
    ASSERT_TRUE(blob);
    EXPECT_TRUE(is_protected_blob(*blob));
    // The load has already saved the sealed key, so nothing is left for a later save.
    EXPECT_FALSE(store.has_unsaved_changes());
    EXPECT_EQ(settings.store().get("mipoDeviceKey"), Json(device_key));
}

TEST(SettingsDeviceKey, WhatCannotBeUnprotectedIsAbsent)
{
    Settings settings;
    {
        auto store = settings.store();
        ASSERT_EQ(store.set("mipoDeviceKey", device_key), std::nullopt);
        ASSERT_EQ(store.save(), std::nullopt);
    }
    Json const saved = Json::parse(read(settings.file()).value());
    std::string blob = base64_decode(saved["mipoDeviceKey"].get<std::string>()).value();
    std::string changed = blob;
    // Turning one bit of the last byte keeps the length and the beginning intact, so the blob can
    // be refused only by a check over its content.
    changed.back() = static_cast<char>(changed.back() ^ 1);

    std::vector<std::pair<char const*, Json>> const cases = {
        { "a changed blob", base64_encode(changed) },
        { "a blob cut short", base64_encode(blob.substr(0, blob.size() - 1)) },
        { "a number", 12345 },
        { "null", nullptr },
        { "an object", { { "key", device_key } } },
        { "an array", { device_key } },
    };
    // The folder, and with it the key that sealed the blob, stays the same for all cases, so a
    // refusal comes from the value in the file and not from a lost key.
    for (auto const& [what, value] : cases) {
        SCOPED_TRACE(what);
        Json file = { { "petHue", 200 }, { "mipoDeviceKey", value } };
        write(settings.file(), file.dump());
        // The load itself must succeed: an unreadable device key does not make the file damaged,
        // and petHue stays usable.
        auto store = settings.store();
        EXPECT_EQ(store.get("mipoDeviceKey"), std::nullopt);
        EXPECT_FALSE(store.has("mipoDeviceKey"));
        EXPECT_EQ(store.keys(), std::vector<std::string> { "petHue" });
        EXPECT_EQ(store.values(), Json { 200 });
        EXPECT_EQ(store.entries(), Json::parse(R"([["petHue", 200]])"));
        // The stored member is still in the document but is not counted, so the length agrees with
        // the lists of keys, values and entries.
        EXPECT_EQ(store.length(), 1u);
        // It is left in the file as it was, and setting a key replaces it.
        EXPECT_EQ(read(settings.file()), file.dump());
        ASSERT_EQ(store.set("mipoDeviceKey", device_key), std::nullopt);
        EXPECT_EQ(store.get("mipoDeviceKey"), Json(device_key));
    }
}

TEST(SettingsDeviceKey, AKeyThatCannotBeProtectedIsNeverStored)
{
    Settings settings;
    auto store = settings.store();
    ASSERT_EQ(store.set("mipoDeviceKey", device_key), std::nullopt);
    // A refused value does not remove the key stored before it, as the check after the loop shows.
    for (Json value : { Json(5), Json(nullptr), Json { { "key", device_key } } })
        EXPECT_EQ(store.set("mipoDeviceKey", value), "the device key must be a string");
    EXPECT_EQ(store.get("mipoDeviceKey"), Json(device_key));

    // Without a data folder there is no vault to protect it with.
    SettingsStore no_folder(
        "zindra-mipo.json", { fs::path(), test_identifier }, [] { return at(2024, 1, 1, 0, 0, 0); });
    ASSERT_EQ(no_folder.load(Json::object()), std::nullopt);
    EXPECT_EQ(no_folder.set("mipoDeviceKey", device_key), "the device key could not be protected");
    EXPECT_FALSE(no_folder.has("mipoDeviceKey"));
    // The refused key leaves no trace, not even the mark of a change, so no save is set off by it.
    EXPECT_FALSE(no_folder.has_unsaved_changes());
    // A default key goes through the same sealing, and here its failure makes the whole load fail.
    EXPECT_EQ(no_folder.load({ { "mipoDeviceKey", device_key } }), "the device key could not be protected");
}

TEST(SettingsDeviceKey, ADefaultKeyIsProtectedToo)
{
    Settings settings;
    // The default key is sealed during the load; the save below writes what is already sealed.
    auto store = settings.store({ { "mipoDeviceKey", device_key } });
    EXPECT_EQ(store.get("mipoDeviceKey"), Json(device_key));
    ASSERT_EQ(store.save(), std::nullopt);
    EXPECT_EQ(read(settings.file()).value().find(device_key), std::string::npos);
    EXPECT_EQ(settings.store().get("mipoDeviceKey"), Json(device_key));
}

TEST(Base64, EncodesAndDecodesOnlyExactEncodings)
{
    // One byte over a group of three needs two padding signs, two bytes need one, and a full group
    // none. The last pair reaches both signs of the alphabet that are not letters or digits; its
    // length is given because the text begins with a zero byte.
    std::vector<std::pair<std::string, std::string>> const pairs = {
        { "", "" },
        { "f", "Zg==" },
        { "fo", "Zm8=" },
        { "foo", "Zm9v" },
        { "foob", "Zm9vYg==" },
        { std::string("\0\xff\xfe", 3), "AP/+" },
    };
    for (auto const& [bytes, text] : pairs) {
        EXPECT_EQ(base64_encode(bytes), text);
        EXPECT_EQ(base64_decode(text), bytes);
    }
    // Each text must be the one encoding of its bytes. "Zh==" differs from "Zg==" just in bits
    // that the single byte does not use, so a lax decoder would read "f" from both. Wrong padding,
    // a newline and the "-" and "_" of the URL alphabet are refused too.
    for (std::string text :
        { "Zg=", "Zg", "Zh==", "Zm9=", "Z===", "====", "Zg==Zg==", "Zm9v\n", "Zm-v", "Zm_v", "Zm9v=" })
        EXPECT_EQ(base64_decode(text), std::nullopt) << text;
}

TEST(SettingsStores, NamesArePlainJsonFileNames)
{
    // 250 characters and ".json" make 255, the longest name taken. The last three resemble the
    // device names that Windows reserves but are not among them.
    for (std::string name : std::vector<std::string> { "zindra-mipo.json", "a.json", "A_b-c.d.json",
             std::string(250, 'n') + ".json", "console.json", "com10.json", "lpt.json" })
        EXPECT_TRUE(is_store_name(name)) << name;
    // Windows reserves its device names in any letter case and whatever extension follows, so
    // "prn.x.json" is refused for the part before its first dot. Names of temporary files,
    // set-aside copies and the key file are refused as well, so none of these can be opened as a
    // store.
    for (std::string name : std::vector<std::string> { "", ".json", ".hidden.json", "zindra-mipo", "zindra-mipo.JSON",
             "zindra-mipo.json.tmp-1", "zindra-mipo.json.damaged-20240101T000000Z", "zindra-mipo.key", "a/b.json",
             "../a.json", "a\\b.json", "/etc/a.json", "a b.json", "caf\u00e9.json", "a.json\n",
             std::string("a\0.json", 7), std::string(251, 'n') + ".json", "CON.json", "nul.json", "Aux.json",
             "prn.x.json", "COM1.json", "lpt9.json" })
        EXPECT_FALSE(is_store_name(name)) << name;
}

TEST(SettingsStores, StoresAreLetGoOfOnlyWhenNothingIsLeftToSave)
{
    TempFolder folder;
    SettingsStores stores(folder.path, test_identifier, [] { return at(2024, 1, 1, 0, 0, 0); });
    write(folder.path / "damaged.json", "{");
    ASSERT_EQ(stores.open("changed.json", Json::object(), true), std::nullopt);
    ASSERT_EQ(stores.open("unsaved-by-choice.json", Json::object(), false), std::nullopt);
    ASSERT_EQ(stores.open("damaged.json", Json::object(), true), std::nullopt);
    EXPECT_EQ(stores.open("changed.json", Json::object(), true), "the settings store is open already");
    EXPECT_EQ(stores.open("../changed.json", Json::object(), true), "not a settings file name");
    // Both stores now have changes, but only the first was opened to save by itself. That
    // difference decides below which one is kept and written.
    ASSERT_EQ(stores.find("changed.json")->set("petHue", 200), std::nullopt);
    ASSERT_EQ(stores.find("unsaved-by-choice.json")->set("petHue", 100), std::nullopt);

    // Counting starts at 3 because three stores are open already, so the loop fills the table to
    // its limit and the next open fails.
    for (int i = 3; i < int(SettingsStores::max_stores); ++i)
        ASSERT_EQ(stores.open("s" + std::to_string(i) + ".json", Json::object(), true), std::nullopt);
    EXPECT_EQ(stores.open("one-more.json", Json::object(), true), "too many settings stores are open");

    // The function names the stores still in use, here s3.json. Of the others changed.json stays,
    // since its change is still to be saved. The store that does not save by itself goes, change
    // and all, and so does the unchanged damaged one, which leaves two.
    stores.let_go([](std::string const& name) { return name == "s3.json"; });
    EXPECT_EQ(stores.size(), 2u);
    EXPECT_NE(stores.find("s3.json"), nullptr);
    EXPECT_NE(stores.find("changed.json"), nullptr);
    EXPECT_EQ(stores.open("one-more.json", Json::object(), true), std::nullopt);

    // At the end only the store that saves by itself and has changes is written; the damaged
    // file, never changed, is left as it is.
    stores.save_unsaved();
    // The stores s3.json and one-more.json are open as well but have no changes, so no files
    // appear for them.
    EXPECT_EQ(files_in(folder.path),
        (std::map<std::string, std::string> {
            { "changed.json", "{\n  \"petHue\": 200\n}\n" }, { "damaged.json", "{" } }));
    EXPECT_FALSE(stores.find("changed.json")->has_unsaved_changes());
}

}
}
