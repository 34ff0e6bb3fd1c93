// The store family of the bridge as the page calls it: one handle per settings file, names and
// keys checked before any work, refusals that change nothing, and a device key that never shows
// in the file or in an answer's error.
#include "environment_override.hpp"
#include "repeat.hpp"
#include "store/settings_document.hpp"
#include "test_host.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace mipo {
namespace {

namespace fs = std::filesystem;

constexpr char settings_file[] = "zindra-mipo.json";
// Tests search files and error texts for this exact string, so it is long enough not to turn up by
// chance.
constexpr char device_key[] = "3f9a1c7e5b2d4680a1b2c3d4e5f607183f9a1c7e5b2d4680a1b2c3d4e5f60718";

// Reads the whole file as raw bytes, so a comparison also sees line ends. A file that cannot be
// opened gives nullopt, and value() on that throws, which fails the test.
std::optional<std::string> read(fs::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The page's host, with settings in a folder of its own and no desktop secret store to reach,
// so a protected key is sealed under a key file in that folder.
struct StoreHost : TestHost {
    // The base class is complete before these members are made, so data_folder already exists
    // here. Taking away the bus address is not enough, since a D-Bus client may look for the user
    // bus in XDG_RUNTIME_DIR; that is pointed at the new folder, which holds no bus.
    EnvironmentOverride no_bus { "DBUS_SESSION_BUS_ADDRESS", std::nullopt };
    EnvironmentOverride no_runtime_bus { "XDG_RUNTIME_DIR", data_folder.path.string() };

    fs::path file(std::string const& name = settings_file) const { return data_folder.path / name; }
    Json load(std::string const& name = settings_file,
        Json options = { { "autoSave", true }, { "defaults", Json::object() } })
    {
        return value("store.load", { { "path", name }, { "options", std::move(options) } });
    }
};

TEST(StoreCommands, OneFileKeepsOneHandleWhileThePageHoldsIt)
{
    StoreHost host;
    Json const rid = host.load();
    ASSERT_TRUE(rid.is_number_integer());
    // If repeated loads made new handles, the count of resources below would be 5001 instead of 1.
    for (int i = 0; i < 5000; ++i)
        ASSERT_EQ(host.load(), rid);
    EXPECT_EQ(host.value("store.get_store", { { "path", settings_file } }), rid);
    EXPECT_EQ(host.shell.resources().size(), 1u);

    Json const other = host.load("other.json");
    EXPECT_NE(other, rid);
    EXPECT_EQ(host.value("store.get_store", { { "path", "never-loaded.json" } }), Json());

    // Closing the handle keeps the document by its name: a change not saved yet is still there
    // under the next handle, and is saved when the program ends.
    host.value("store.set", { { "rid", rid }, { "key", "petHue" }, { "value", 200 } });
    host.value("resources.close", { { "rid", rid } });
    EXPECT_EQ(host.value("store.get_store", { { "path", settings_file } }), Json());
    EXPECT_EQ(host.error("store.get", { { "rid", rid }, { "key", "petHue" } }),
        "no settings store with the id " + rid.dump());
    // The document is found again by its name, but under a new id, so a page that kept the old id
    // gets an error and not this store.
    Json const again = host.load();
    EXPECT_NE(again, rid);
    EXPECT_EQ(host.value("store.get", { { "rid", again }, { "key", "petHue" } }), 200);
    // autoSave is on in the default options, yet the change is still only in memory here;
    // save_unsaved is what writes it.
    EXPECT_FALSE(fs::exists(host.file()));
    host.context.stores.save_unsaved();
    EXPECT_EQ(Json::parse(read(host.file()).value()), (Json { { "petHue", 200 } }));
}

TEST(StoreCommands, EveryOperationOfTheFamily)
{
    StoreHost host;
    Json const rid = host.load(settings_file, { { "defaults", { { "petHue", 330 }, { "petForm", "blob" } } } });
    // Takes args by value because it adds the rid, and goes through host.value, so an answer that
    // is an error fails the test.
    auto call = [&](char const* cmd, Json args = Json::object()) {
        args["rid"] = rid;
        return host.value(cmd, args);
    };
    EXPECT_EQ(call("store.get", { { "key", "petHue" } }), 330);
    EXPECT_EQ(call("store.set", { { "key", "petHue" }, { "value", 200 } }), Json());
    EXPECT_EQ(call("store.set", { { "key", "windowPosition" }, { "value", { { "x", 10.5 }, { "y", -3 } } } }), Json());
    // A stored null is a real entry. get answers null both for it and for an absent key, so has is
    // needed to tell the two apart.
    EXPECT_EQ(call("store.set", { { "key", "nothing" }, { "value", nullptr } }), Json());
    EXPECT_EQ(call("store.get", { { "key", "petHue" } }), 200);
    EXPECT_EQ(call("store.get", { { "key", "absent" } }), Json());
    EXPECT_EQ(call("store.has", { { "key", "nothing" } }), true);
    EXPECT_EQ(call("store.has", { { "key", "absent" } }), false);
    // Keys come in the order they were first added, the defaults before the rest. Setting petHue
    // to 200 changed its value and not its place.
    EXPECT_EQ(call("store.keys"), Json::parse(R"(["petHue", "petForm", "windowPosition", "nothing"])"));
    EXPECT_EQ(call("store.values"), Json::parse(R"([200, "blob", {"x": 10.5, "y": -3}, null])"));
    EXPECT_EQ(call("store.entries"),
        Json::parse(
            R"([["petHue", 200], ["petForm", "blob"], ["windowPosition", {"x": 10.5, "y": -3}], ["nothing", null]])"));
    EXPECT_EQ(call("store.length"), 4);
    // delete answers whether there was an entry to take away, so the second call gives false
    // without being an error.
    EXPECT_EQ(call("store.delete", { { "key", "nothing" } }), true);
    EXPECT_EQ(call("store.delete", { { "key", "nothing" } }), false);

    EXPECT_EQ(call("store.save"), Json());
    std::string const saved = read(host.file()).value();
    // The exact text matters: two spaces of indent, keys in store order and a line end at the
    // close. petForm is written although it came from the defaults and was not set.
    EXPECT_EQ(saved,
        "{\n  \"petHue\": 200,\n  \"petForm\": \"blob\",\n  \"windowPosition\": {\n    \"x\": 10.5,\n"
        "    \"y\": -3\n  }\n}\n");

    // These three differ in where they leave the store. clear drops everything, defaults too;
    // reset goes back to the defaults, so petHue is 330; reload takes the saved file, so it is 200
    // again. The last check shows that the file stayed as saved.
    EXPECT_EQ(call("store.clear"), Json());
    EXPECT_EQ(call("store.length"), 0);
    EXPECT_EQ(call("store.reset"), Json());
    EXPECT_EQ(call("store.entries"), Json::parse(R"([["petHue", 330], ["petForm", "blob"]])"));
    EXPECT_EQ(call("store.reload"), Json());
    EXPECT_EQ(call("store.get", { { "key", "petHue" } }), 200);
    EXPECT_EQ(read(host.file()), saved);
}

TEST(StoreCommands, NamesKeysAndOptionsAreCheckedBeforeAnyWork)
{
    StoreHost host;
    // One good store stays open throughout, so a refusal that made a handle or an entry would show
    // as a count other than 1 or a length other than 0.
    Json const rid = host.load();
    long long const id = rid.get<long long>();
    struct Case {
        char const* cmd;
        Json args;
    };
    // The lengths sit one past the limits taken below: 251 letters and .json make a name of 256
    // bytes where 255 are allowed, and a key has 1025 bytes where 1024 are. The list { 1, 2 }
    // becomes a JSON array, which cannot serve as defaults. A set without a value is refused,
    // unlike one whose value is null. 4294967296 + id is id again when cut to 32 bits, so a
    // narrowed number would name the open store.
    std::vector<Case> const refused = {
        { "store.load", { { "path", "" } } },
        { "store.load", { { "path", ".hidden.json" } } },
        { "store.load", { { "path", "../zindra-mipo.json" } } },
        { "store.load", { { "path", "sub/zindra-mipo.json" } } },
        { "store.load", { { "path", "sub\\zindra-mipo.json" } } },
        { "store.load", { { "path", "/tmp/zindra-mipo.json" } } },
        { "store.load", { { "path", "zindra-mipo.key" } } },
        { "store.load", { { "path", "zindra-mipo.json.damaged-20240101T000000Z" } } },
        { "store.load", { { "path", "caf\u00e9.json" } } },
        { "store.load", { { "path", "CON.json" } } },
        { "store.load", { { "path", repeat("n", 251) + ".json" } } },
        { "store.load", { { "path", 5 } } },
        { "store.load", { { "path", "a.json" }, { "options", "autoSave" } } },
        { "store.load", { { "path", "a.json" }, { "options", { { "autoSave", "yes" } } } } },
        { "store.load", { { "path", "a.json" }, { "options", { { "autoSave", -1 } } } } },
        { "store.load", { { "path", "a.json" }, { "options", { { "defaults", { 1, 2 } } } } } },
        { "store.load", { { "path", "a.json" }, { "options", { { "defaults", { { "", 1 } } } } } } },
        { "store.load", { { "path", "a.json" }, { "options", { { "defaults", { { repeat("k", 1025), 1 } } } } } } },
        { "store.get_store", { { "path", "../zindra-mipo.json" } } },
        { "store.get", { { "rid", rid }, { "key", "" } } },
        { "store.get", { { "rid", rid }, { "key", repeat("k", 1025) } } },
        { "store.get", { { "rid", rid }, { "key", 5 } } },
        { "store.get", { { "rid", rid } } },
        { "store.set", { { "rid", rid }, { "key", "" }, { "value", 1 } } },
        { "store.set", { { "rid", rid }, { "key", repeat("k", 1025) }, { "value", 1 } } },
        { "store.set", { { "rid", rid }, { "key", "petHue" } } },
        { "store.has", { { "rid", rid }, { "key", "" } } },
        { "store.delete", { { "rid", rid }, { "key", "" } } },
        { "store.keys", { { "rid", id + 1000 } } },
        { "store.keys", { { "rid", 0 } } },
        { "store.keys", { { "rid", -1 } } },
        { "store.keys", { { "rid", 4294967296 + id } } },
        { "store.keys", Json::object() },
    };
    for (auto const& c : refused) {
        SCOPED_TRACE(std::string(c.cmd) + " " + c.args.dump().substr(0, 200));
        EXPECT_NE(host.error(c.cmd, c.args), "");
        EXPECT_EQ(host.shell.resources().size(), 1u);
        EXPECT_EQ(host.value("store.length", { { "rid", rid } }), 0);
    }
    // The folder holds nothing: no file was read, made or named outside it.
    EXPECT_TRUE(fs::is_empty(host.data_folder.path));

    // The longest name and key are taken; unknown options are ignored; a number of milliseconds
    // for autoSave means the store saves by itself.
    EXPECT_TRUE(host.load(repeat("n", 250) + ".json").is_number_integer());
    EXPECT_TRUE(host.load("a.json", { { "autoSave", 100 }, { "other", true } }).is_number_integer());
    EXPECT_TRUE(host.value("store.load", { { "path", "b.json" } }).is_number_integer());
    EXPECT_EQ(host.value("store.set", { { "rid", rid }, { "key", repeat("k", 1024) }, { "value", 1 } }), Json());
}

// An id can be live and still be of the wrong kind. The store family then answers with the same
// words as for a closed handle.
TEST(StoreCommands, AStoreIdOfAnotherKindNamesNoStore)
{
    StoreHost host;
    Json const image = host.value("image.new", { { "rgba", { 1, 2, 3, 4 } }, { "width", 1 }, { "height", 1 } });
    EXPECT_EQ(host.error("store.get", { { "rid", image }, { "key", "petHue" } }),
        "no settings store with the id " + image.dump());
    Json const rid = host.load();
    EXPECT_EQ(host.error("image.size", { { "rid", rid } }), "no image with the id " + rid.dump());
}

TEST(StoreCommands, ASetLargerThanASettingsFileChangesNothing)
{
    StoreHost host;
    Json const rid = host.load();
    host.value("store.set", { { "rid", rid }, { "key", "petHue" }, { "value", 200 } });
    host.value("store.save", { { "rid", rid } });
    std::string const saved = read(host.file()).value();

    // The value alone is as long as the whole file may be, so the key, quotes and braces take it
    // over the limit. The refusal must leave the old value in place: petHue stays 200.
    std::string const error = host.error(
        "store.set", { { "rid", rid }, { "key", "petHue" }, { "value", std::string(max_settings_bytes, 'x') } });
    EXPECT_EQ(error, "the settings would be larger than 1048576 bytes");
    EXPECT_EQ(host.value("store.get", { { "rid", rid }, { "key", "petHue" } }), 200);
    // The same with a new key, which must not be left behind as an entry. The save that follows
    // shows that the file is as before.
    host.error("store.set", { { "rid", rid }, { "key", "pad" }, { "value", std::string(max_settings_bytes, 'x') } });
    EXPECT_EQ(host.value("store.has", { { "rid", rid }, { "key", "pad" } }), false);
    host.value("store.save", { { "rid", rid } });
    EXPECT_EQ(read(host.file()), saved);
}

TEST(StoreCommands, TheDeviceKeyNeverShowsInTheFileOrAnError)
{
    StoreHost host;
    Json const rid = host.load();
    auto set = [&](Json value) {
        return host.call("store.set", { { "rid", rid }, { "key", "mipoDeviceKey" }, { "value", value } });
    };

    ASSERT_EQ(set(device_key)["ok"], true);
    EXPECT_EQ(host.value("store.get", { { "rid", rid }, { "key", "mipoDeviceKey" } }), device_key);
    host.value("store.save", { { "rid", rid } });
    EXPECT_EQ(read(host.file()).value().find(device_key), std::string::npos);

    // Values refused for the device key: a number, an object, and a text that is too long. The
    // last two carry the real key, so an error that quoted its input would give it away.
    std::vector<Json> answers = {
        set(5),
        set({ { "key", device_key } }),
        set(std::string(max_settings_bytes, 'k') + device_key),
    };
    // A save that fails: the data folder's place is taken by a file.
    fs::remove_all(host.data_folder.path);
    // The stream is a temporary, so the file is written and closed at the end of this statement,
    // before the save runs into it.
    std::ofstream(host.data_folder.path) << "in the way";
    host.value("store.set", { { "rid", rid }, { "key", "petHue" }, { "value", 200 } });
    answers.push_back(host.call("store.save", { { "rid", rid } }));
    EXPECT_EQ(answers.back()["error"], "the settings could not be saved");

    for (auto const& answer : answers) {
        SCOPED_TRACE(answer.dump().substr(0, 200));
        EXPECT_EQ(answer["ok"], false);
        std::string const error = answer["error"].get<std::string>();
        EXPECT_EQ(error.find(device_key), std::string::npos);
        // The error must not tell the page where the settings folder lies either.
        EXPECT_EQ(error.find(host.data_folder.path.string()), std::string::npos);
    }
    // The key set first is still the key.
    EXPECT_EQ(host.value("store.get", { { "rid", rid }, { "key", "mipoDeviceKey" } }), device_key);
    fs::remove(host.data_folder.path);
}

TEST(StoreCommands, TooManyStoresIsAnErrorUntilTheirHandlesAreClosed)
{
    StoreHost host;
    std::vector<Json> rids;
    for (size_t i = 0; i < SettingsStores::max_stores; ++i)
        rids.push_back(host.load("s" + std::to_string(i) + ".json"));
    EXPECT_EQ(host.error("store.load", { { "path", "one-more.json" } }), "too many settings stores are open");
    // A store with a change not yet saved stays, to be saved at the end; a clean one goes.
    host.value("store.set", { { "rid", rids[0] }, { "key", "petHue" }, { "value", 200 } });
    host.value("resources.close", { { "rid", rids[0] } });
    EXPECT_EQ(host.error("store.load", { { "path", "one-more.json" } }), "too many settings stores are open");
    host.value("resources.close", { { "rid", rids[1] } });
    EXPECT_TRUE(host.load("one-more.json").is_number_integer());
    // The limit is reached again here, yet s0.json loads, because its document was kept and needs
    // no new place. The 200 set before the close is still in it.
    EXPECT_EQ(host.value("store.get", { { "rid", host.load("s0.json") }, { "key", "petHue" } }), 200);
}

}
}
