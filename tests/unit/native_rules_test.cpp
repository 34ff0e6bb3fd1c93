// The rules the native commands share on every system: naming the application in front,
// checking addresses for the browser, recognising the companion site's browser window, and the
// tray menu.
#include "browser_focus/companion_window.hpp"
#include "foreground/foreground_app.hpp"
#include "open_url/external_url.hpp"
#include "tray/tray_menu.hpp"

#include <gtest/gtest.h>

namespace mipo {
namespace {

TEST(ForegroundApp, FileStem)
{
    // Only the last extension is cut, so "my.tool.exe" keeps "my.tool" while "my.tool" becomes
    // "my". A leading dot does not start an extension, which leaves ".hidden" whole, and a path
    // without a last part falls back to "app".
    std::pair<std::string_view, std::string_view> const cases[] = {
        { "C:\\Windows\\notepad.exe", "notepad" },
        { "C:\\Tools\\my.tool.exe", "my.tool" },
        { "/usr/bin/my.tool", "my" },
        { "/usr/bin/gedit", "gedit" },
        { "/home/u/.hidden", ".hidden" },
        { "C:\\dir\\..", ".." },
        { "/usr/bin/", "app" },
        { "", "app" },
        { "Notepad.EXE", "Notepad" },
        { "/opt/app/name.", "name" },
    };
    for (auto [path, stem] : cases)
        EXPECT_EQ(file_stem(path), stem) << path;
}

TEST(ForegroundApp, AnswersNullForItselfAndForAMissingIcon)
{
    // An icon is given here, so the null can only come from the name. It is compared without its
    // extension and regardless of case, which covers the .exe and .AppImage forms alike.
    for (auto path : { "/opt/zindra-mipo", "C:\\x\\Zindra-Mipo.exe", "ZINDRA-MIPO.exe", "/b/zindra-mipo.AppImage" })
        EXPECT_EQ(foreground_answer(path, "iVBOR"), nullptr) << path;
    EXPECT_EQ(foreground_answer("/usr/bin/gedit", std::nullopt), nullptr);
    // Names only close to the program's own are other applications.
    for (auto path : { "/opt/zindra-mipo2", "/opt/zindra_mipo", "/opt/zindra-mip" })
        EXPECT_NE(foreground_answer(path, "iVBOR"), nullptr) << path;
}

TEST(ForegroundApp, AnswerHasNameThenIconAddress)
{
    // Comparing the dumped text instead of single fields also pins down the order of the two keys.
    EXPECT_EQ(foreground_answer("C:\\a\\my.tool.exe", "iVBOR").dump(),
        R"({"name":"my.tool","iconDataUrl":"data:image/png;base64,iVBOR"})");
    // An icon that already is a data address must pass through unchanged, without a second prefix
    // in front.
    EXPECT_EQ(
        foreground_answer("/usr/bin/x", "data:image/png;base64,AAAA")["iconDataUrl"], "data:image/png;base64,AAAA");
}

TEST(ExternalUrl, OnlyAbsoluteWebAddressesPass)
{
    std::pair<std::string_view, std::optional<std::string>> const cases[] = {
        { "https://mipo.example/customize", "https://mipo.example/customize" },
        { "http://localhost:3004/login?device=1", "http://localhost:3004/login?device=1" },
        { "HTTPS://Mipo.Example/", "HTTPS://Mipo.Example/" },
        { "HtTp://a.b", "HtTp://a.b" },
        { "\"https://mipo.example/a\"", "https://mipo.example/a" },
        { "https://mipo.example/\"x\"", "https://mipo.example/x" },
        { "file:///etc/passwd", std::nullopt },
        { "/etc/passwd", std::nullopt },
        { "C:\\Windows\\notepad.exe", std::nullopt },
        { "javascript:alert(1)", std::nullopt },
        { "mailto:a@b.c", std::nullopt },
        { "ftp://a.b/", std::nullopt },
        { "//mipo.example/a", std::nullopt },
        { "mipo.example/a", std::nullopt },
        { "https:", std::nullopt },
        { "https://", std::nullopt },
        { "https:///path", std::nullopt },
        { "https://a.b/ --new-window", std::nullopt },
        { "https://a.b/\n", std::nullopt },
        { " https://a.b/", std::nullopt },
        { "", std::nullopt },
    };
    for (auto const& [url, expected] : cases)
        EXPECT_EQ(checked_external_url(url), expected) << url;
}

TEST(CompanionWindow, ClassesMatchCaseSensitively)
{
    for (auto name : { "Chrome_WidgetWin_1", "Chrome_WidgetWin_0", "MozillaWindowClass", "Chromium", "Firefox" })
        EXPECT_TRUE(is_browser_class(name)) << name;
    // The first two are real class names in the wrong case, and must not match.
    for (auto name : { "chrome_widgetwin_1", "MOZILLAWINDOWCLASS", "Notepad", "XTerm", "" })
        EXPECT_FALSE(is_browser_class(name)) << name;
}

TEST(CompanionWindow, TitleMarkersMatchInAnyAsciiCase)
{
    // The marker may stand anywhere in the title, since browsers put the page title and their own
    // name around it.
    for (auto title : { "ZINDRA MIPO - Customize", "Zindra Mipo", "login — localhost:3600 — Mozilla Firefox",
             "http://127.0.0.1:3600/x", "LOCALHOST:3004/account", "127.0.0.1:3004" })
        EXPECT_TRUE(shows_companion_site(title)) << title;
    for (auto title : { "Zindra-Mipo", "zindra  mipo", "localhost:3601", "127.0.0.1:300", "New Tab", "" })
        EXPECT_FALSE(shows_companion_site(title)) << title;
}

TEST(TrayMenu, ItemsAndActions)
{
    auto items = tray_menu_items();
    // Has to be an assertion that ends the test, because the lines below index the items directly.
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].id, "show");
    EXPECT_EQ(items[0].text, "Show");
    EXPECT_EQ(items[1].id, "hide");
    EXPECT_EQ(items[1].text, "Hide");
    EXPECT_EQ(items[2].id, "quit");
    EXPECT_EQ(items[2].text, "Quit");

    // Ids match exactly: the label "Quit" and "quit " with a trailing space both give None, as
    // does an id the menu does not have.
    std::pair<std::string_view, MenuAction> const cases[] = {
        { "show", MenuAction::Show },
        { "hide", MenuAction::Hide },
        { "quit", MenuAction::Quit },
        { "autostart", MenuAction::None },
        { "Quit", MenuAction::None },
        { "quit ", MenuAction::None },
        { "exit", MenuAction::None },
        { "", MenuAction::None },
    };
    for (auto [id, action] : cases)
        EXPECT_EQ(menu_action(id), action) << id;
}

}
}
