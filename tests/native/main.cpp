// The native modules against a real X display with a window manager: foreground lookup, browser
// focus, opening addresses, and the shell's menus and tray icons. GLib reads the XDG folders once,
// so they are set up before any test runs.
#include "native_environment.hpp"
#include "platform/image_codec.hpp"
#include "x_fixture.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace mipo::test {

namespace {

NativeEnvironment environment;

void write(std::filesystem::path const& path, std::string const& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

void set_up(std::filesystem::path const& root)
{
    environment.root = root;
    environment.opened_log = root / "opened.log";
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    // The system's data folder without its applications: the tests' own entries are the only
    // ones, so a handler the tests take away is not replaced by a browser the machine happens to
    // have (once desktop-file-utils has built the system's list of handlers, GIO would start one).
    auto system_data = root / "system-data";
    std::filesystem::create_directories(system_data);
    for (auto const& entry : std::filesystem::directory_iterator("/usr/share")) {
        if (entry.path().filename() != "applications")
            std::filesystem::create_directory_symlink(entry.path(), system_data / entry.path().filename());
    }
    setenv("XDG_DATA_DIRS", system_data.c_str(), 1);

    auto browser = root / "stand-in-browser";
    write(browser,
        "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; } >> '" + environment.opened_log.string()
            + "'\n");
    std::filesystem::permissions(browser, std::filesystem::perms::owner_all);
    write(root / "data/applications/mipo-stand-in-browser.desktop",
        "[Desktop Entry]\nType=Application\nName=Stand-in browser\nExec=" + browser.string()
            + " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n");
    write(root / "config/mimeapps.list",
        "[Default Applications]\nx-scheme-handler/http=mipo-stand-in-browser.desktop\n"
        "x-scheme-handler/https=mipo-stand-in-browser.desktop\n");

    Image green { 48, 48, {} };
    for (int i = 0; i < 48 * 48; ++i)
        green.rgba.insert(green.rgba.end(), { 0, 200, 0, 255 });
    std::ofstream(root / "fixture-app.png", std::ios::binary) << encode_png(green).value();
    // GIO lists only entries whose program exists.
    environment.programs = root / "bin";
    std::filesystem::create_directories(environment.programs);
    std::filesystem::copy_file("/bin/sleep", environment.programs / "mipo-fixture-app");
    write(root / "data/applications/mipo-fixture-app.desktop",
        "[Desktop Entry]\nType=Application\nName=Fixture app\nExec="
            + (environment.programs / "mipo-fixture-app").string() + "\nIcon=" + (root / "fixture-app.png").string()
            + "\n");
}

}

NativeEnvironment const& native_environment() { return environment; }

}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    mipo::test::TempFolder root;
    mipo::test::set_up(root.path());
    return RUN_ALL_TESTS();
}
