#include "autostart/autostart.hpp"

#include "environment_override.hpp"
#include "temp_folder.hpp"
#include "test_host.hpp"
#include "tray/tray.hpp"
#include "tray/tray_menu.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace mipo {
namespace {

namespace fs = std::filesystem;

std::string read_text(fs::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_text(fs::path const& path, std::string const& text) { std::ofstream(path, std::ios::binary) << text; }

// The value of a key in the entry's text, or nothing.
std::optional<std::string> value_of(std::string const& text, std::string const& key)
{
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with(key + "="))
            return line.substr(key.size() + 1);
    }
    return std::nullopt;
}

// Every test works in a configuration folder of its own, so the user's login entries are never
// touched.
struct XdgAutostart : testing::Test {
    TempFolder home;
    fs::path config = home.path / "config";
    EnvironmentOverride config_home { "XDG_CONFIG_HOME", config.string() };
    fs::path folder = config / "autostart";
    fs::path entry = folder / "roz.ududivedad.uru.desktop";
};

TEST_F(XdgAutostart, TurnsOnAndOffCreatingTheMissingFolders)
{
    ASSERT_FALSE(fs::exists(config));
    EXPECT_FALSE(autostart_enabled());

    ASSERT_TRUE(set_autostart(true));
    EXPECT_TRUE(autostart_enabled());
    ASSERT_TRUE(fs::is_regular_file(entry));
    auto text = read_text(entry);
    EXPECT_TRUE(text.starts_with("[Desktop Entry]\n")) << text;
    EXPECT_EQ(value_of(text, "Type"), "Application");
    EXPECT_EQ(value_of(text, "Name"), "Zindra Mipo");
    EXPECT_EQ(value_of(text, "X-GNOME-Autostart-enabled"), "true");
    EXPECT_EQ(value_of(text, "X-Zindra-Mipo-Autostart"), "true");
    // The program that runs the tests stands in for the pet: the entry names its absolute path.
    auto exec = value_of(text, "Exec").value_or("");
    EXPECT_EQ(exec, "\"" + fs::read_symlink("/proc/self/exe").string() + "\"");
    EXPECT_TRUE(fs::path(exec.substr(1)).is_absolute()) << exec;
    struct stat info { };
    ASSERT_EQ(stat(entry.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // Turning on again keeps one entry; off removes it and leaves the folder.
    ASSERT_TRUE(set_autostart(true));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    ASSERT_TRUE(set_autostart(false));
    EXPECT_FALSE(autostart_enabled());
    EXPECT_FALSE(fs::exists(entry));
    EXPECT_TRUE(fs::is_directory(folder));
    // Off when it is off already succeeds and changes nothing.
    EXPECT_TRUE(set_autostart(false));
    EXPECT_FALSE(fs::exists(entry));
}

TEST_F(XdgAutostart, AnEntryOfOursThatIsHiddenIsOffAndIsReplacedWhenTurnedOn)
{
    fs::create_directories(folder);
    write_text(entry, "[Desktop Entry]\nType=Application\nExec=x\nX-Zindra-Mipo-Autostart=true\nHidden=true\n");
    EXPECT_FALSE(autostart_enabled());
    ASSERT_TRUE(set_autostart(true));
    EXPECT_TRUE(autostart_enabled());
    EXPECT_EQ(value_of(read_text(entry), "Hidden"), std::nullopt);
}

TEST_F(XdgAutostart, ForeignEntriesAreNeverChanged)
{
    // Someone else's entry under the same name: no marker, the marker off, or the marker in
    // another group than the entry's own.
    std::string const foreign[] = {
        "[Desktop Entry]\nType=Application\nName=Other\nExec=/usr/bin/other\n",
        "[Desktop Entry]\nType=Application\nExec=/usr/bin/other\nX-Zindra-Mipo-Autostart=false\n",
        "[Desktop Entry]\nExec=/usr/bin/other\n[Desktop Action x]\nX-Zindra-Mipo-Autostart=true\n",
    };
    fs::create_directories(folder);
    for (auto const& text : foreign) {
        write_text(entry, text);
        EXPECT_FALSE(autostart_enabled()) << text;
        EXPECT_FALSE(set_autostart(true)) << text;
        EXPECT_EQ(read_text(entry), text);
        EXPECT_FALSE(set_autostart(false)) << text;
        EXPECT_EQ(read_text(entry), text);
    }
    // A folder in the entry's place is not ours either.
    fs::remove(entry);
    fs::create_directory(entry);
    EXPECT_FALSE(autostart_enabled());
    EXPECT_FALSE(set_autostart(true));
    EXPECT_FALSE(set_autostart(false));
    EXPECT_TRUE(fs::is_directory(entry));
}

TEST_F(XdgAutostart, AFolderThatCannotBeMadeFailsQuietlyAndChangesNothing)
{
    // The tests run as root, whom permissions do not stop, so a file stands where a folder
    // should be: first the autostart folder, then the configuration folder itself.
    for (auto blocked : { folder, config }) {
        fs::create_directories(blocked.parent_path());
        write_text(blocked, "not a folder");
        EXPECT_FALSE(set_autostart(true)) << blocked;
        EXPECT_FALSE(autostart_enabled());
        EXPECT_EQ(read_text(blocked), "not a folder");
        EXPECT_TRUE(fs::is_regular_file(blocked));
        fs::remove_all(config);
    }
}

TEST_F(XdgAutostart, ARelativeConfigHomeIsIgnored)
{
    EnvironmentOverride home_override { "HOME", home.path.string() };
    EnvironmentOverride relative { "XDG_CONFIG_HOME", "relative/config" };
    ASSERT_TRUE(set_autostart(true));
    EXPECT_TRUE(fs::is_regular_file(home.path / ".config/autostart/roz.ududivedad.uru.desktop"));
    EXPECT_FALSE(fs::exists("relative"));
    ASSERT_TRUE(set_autostart(false));
    EXPECT_FALSE(fs::exists(home.path / ".config/autostart/roz.ududivedad.uru.desktop"));
}

TEST_F(XdgAutostart, TheTrayItemShowsTheSettingAndActsOnlyInTheTraysOwnMenu)
{
    TestHost host;
    build_tray(host.shell);
    FakeTray* tray = host.fake.tray(tray_id);
    ASSERT_NE(tray, nullptr);
    auto menu = tray->state().menu;
    std::vector<std::string> ids;
    for (auto const& item : menu->items())
        ids.push_back(item.id);
    EXPECT_EQ(ids, (std::vector<std::string> { "show", "hide", "autostart", "quit" }));
    EXPECT_EQ(menu->item("autostart").text, "Start at login");
    EXPECT_EQ(menu->item("autostart").checked, false);
    auto choose = [&] { tray->handlers().on_menu_item(menu->item("autostart").tag); };

    // A menu of the page with an item of the same id turns nothing on.
    auto page = std::make_shared<NativeMenu>();
    page->insert(0, menu_items_from_json(Json::parse(R"([{"id": "autostart", "text": "Show", "checked": false}])")));
    host.shell.popup_menu(page);
    ASSERT_TRUE(host.fake.choose(page->items()[0].tag));
    EXPECT_FALSE(fs::exists(entry));

    choose();
    EXPECT_TRUE(autostart_enabled());
    EXPECT_EQ(menu->item("autostart").checked, true);
    choose();
    EXPECT_FALSE(fs::exists(entry));
    EXPECT_EQ(menu->item("autostart").checked, false);

    // A change made elsewhere shows when the menu opens next.
    ASSERT_TRUE(set_autostart(true));
    tray->handlers().on_context_menu();
    EXPECT_EQ(menu->item("autostart").checked, true);
    ASSERT_TRUE(set_autostart(false));

    // When the change fails, the mark goes back to what the system has.
    fs::remove_all(folder);
    write_text(folder, "not a folder");
    choose();
    EXPECT_EQ(menu->item("autostart").checked, false);
    EXPECT_EQ(read_text(folder), "not a folder");
}

}
}
