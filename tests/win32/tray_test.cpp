// The tray icon's pointer events and menu, driven through the messages the notification area
// sends it; the menu is operated from the keyboard, as a user without a mouse would.
#include "tray/notify_icon_win32.hpp"

#include "core/config.hpp"
#include "core/identity.hpp"
#include "test_windows.hpp"
#include "tray/tray_menu.hpp"

#include <shellapi.h>

#include <gtest/gtest.h>

#include <thread>

namespace mipo {
namespace {

NativeMenuItem item(std::string_view id, std::string_view text)
{
    NativeMenuItem item;
    item.id = id;
    item.text = text;
    return item;
}

std::shared_ptr<NativeMenu> menu_of(std::vector<NativeMenuItem> items)
{
    auto menu = std::make_shared<NativeMenu>();
    menu->insert(0, std::move(items));
    return menu;
}

std::shared_ptr<NativeMenu> tray_menu()
{
    std::vector<NativeMenuItem> items;
    for (auto const& [id, text] : tray_menu_items())
        items.push_back(item(id, text));
    return menu_of(std::move(items));
}

TrayIconState tray_state(std::shared_ptr<NativeMenu> menu)
{
    auto icon = application_icon();
    TrayIconState state;
    state.id = tray_id;
    state.icon = Image { icon_side, icon_side, { icon.begin(), icon.end() } };
    state.tooltip = identity.product_name;
    state.menu = std::move(menu);
    return state;
}

struct NotifyIconTest : testing::Test {
    std::vector<std::string> reported; // "left click", or the id of the chosen item
    NotifyIcon icon { tray_state(tray_menu()),
        { .on_left_click = [this] { reported.push_back("left click"); },
            .on_menu_item
            = [this](uint32_t tag) { reported.push_back(icon.state().menu->activate(tag).value_or("gone")); } } };

    void send(UINT event)
    {
        SendMessageW(icon.window(), NotifyIcon::notify_message, MAKEWPARAM(300, 200), MAKELPARAM(event, 1));
    }

    // Sends the event that opens the menu, reads the open menu's items (text, and whether each
    // is greyed or checked) and picks the item `steps` down, or closes the menu for 0 steps.
    std::vector<std::wstring> choose(UINT event, int steps)
    {
        std::vector<std::wstring> items;
        std::thread user([&] {
            HWND menu_window = nullptr;
            test::pump_until(
                [&] { return (menu_window = FindWindowW(L"#32768", nullptr)) && IsWindowVisible(menu_window); });
            auto menu = reinterpret_cast<HMENU>(SendMessageW(menu_window, MN_GETHMENU, 0, 0));
            for (int i = 0; i < GetMenuItemCount(menu); ++i) {
                wchar_t text[64] = {};
                GetMenuStringW(menu, i, text, 64, MF_BYPOSITION);
                UINT state = GetMenuState(menu, i, MF_BYPOSITION);
                items.push_back(std::wstring(text) + (state & MF_GRAYED ? L" [greyed]" : L"")
                    + (state & MF_CHECKED ? L" [checked]" : L""));
            }
            for (int i = 0; i < steps; ++i)
                PostMessageW(menu_window, WM_KEYDOWN, VK_DOWN, 0);
            PostMessageW(menu_window, WM_KEYDOWN, steps ? VK_RETURN : VK_ESCAPE, 0);
        });
        send(event);
        user.join();
        return items;
    }
};

TEST_F(NotifyIconTest, OnlyALeftButtonReleaseIsAClick)
{
    for (UINT event : { UINT(WM_LBUTTONDOWN), UINT(WM_MOUSEMOVE), UINT(WM_RBUTTONDOWN), UINT(WM_RBUTTONUP),
             UINT(WM_MBUTTONUP), UINT(NIN_SELECT) })
        send(event);
    EXPECT_TRUE(reported.empty());
    // A double click: each release is a click, the double click itself nothing more.
    for (UINT event : { WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP })
        send(event);
    EXPECT_EQ(reported, std::vector<std::string>({ "left click", "left click" }));
}

TEST_F(NotifyIconTest, RightClickOpensTheMenuAndReportsTheChosenItem)
{
    for (int steps : { 1, 2, 3 })
        EXPECT_EQ(choose(WM_CONTEXTMENU, steps), std::vector<std::wstring>({ L"Show", L"Hide", L"Quit" }));
    EXPECT_EQ(choose(WM_CONTEXTMENU, 0).size(), 3u);
    EXPECT_EQ(reported, std::vector<std::string>({ "show", "hide", "quit" }));

    // An icon whose menu opens on a left click reports no click.
    auto state = icon.state();
    state.menu_on_left_click = true;
    icon.update(state);
    EXPECT_EQ(choose(WM_LBUTTONUP, 2).size(), 3u);
    EXPECT_EQ(reported.back(), "hide");
    EXPECT_EQ(reported.size(), 4u);
}

TEST_F(NotifyIconTest, TheMenuShowsItsItemsAsTheyAreWhenItOpens)
{
    auto state = icon.state();
    auto sound = item("sound", "Sound");
    sound.checked = true;
    auto sleep = item("sleep", "Sleep");
    sleep.enabled = false;
    auto quit = item("quit", "Quit");
    quit.accelerator = parse_accelerator("Ctrl+Q");
    state.menu = menu_of({ item("show", "Show"), sound, sleep, quit });
    icon.update(state);
    EXPECT_EQ(choose(WM_CONTEXTMENU, 0),
        std::vector<std::wstring>({ L"Show", L"Sound [checked]", L"Sleep [greyed]", L"Quit\tCtrl+Q" }));
    icon.state().menu->remove("sleep");
    EXPECT_EQ(choose(WM_CONTEXTMENU, 0), std::vector<std::wstring>({ L"Show", L"Sound [checked]", L"Quit\tCtrl+Q" }));
}

TEST(NotifyIcon, RefusesAnImageThatIsNotRgbaOfItsSize)
{
    TrayIconState state = tray_state(tray_menu());
    state.icon->rgba.resize(8 * 8 * 4);
    EXPECT_THROW(NotifyIcon(state, {}), std::runtime_error);
}

}
}
