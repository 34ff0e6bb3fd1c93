// Finding the browser window that shows the companion site among real top-level windows. The
// browser windows are stand-ins of this process with the browsers' window classes; the
// enumeration does not tell them from other programs' windows.
#include "browser_focus/browser_focus.hpp"

#include "test_windows.hpp"

#include <gtest/gtest.h>

namespace mipo {
namespace {

using test::TestWindow;

std::wstring const chromium = L"Chrome_WidgetWin_1";
std::wstring const mozilla = L"MozillaWindowClass";

// Stacks the windows bottom to top as listed, shown and in front of everything else, then puts
// an ordinary window above them all, so that no candidate starts as the foreground window.
void stack(std::initializer_list<TestWindow*> bottom_to_top, TestWindow& ordinary)
{
    for (auto* window : bottom_to_top)
        ASSERT_TRUE(window->bring_to_front());
    ASSERT_TRUE(ordinary.bring_to_front());
}

TEST(BrowserFocus, TheHigherOfTwoMatchesComesToTheFront)
{
    TestWindow lower(mozilla, L"Account - zindra mipo - Mozilla Firefox");
    TestWindow higher(chromium, L"ZINDRA MIPO - Customize - Chromium");
    TestWindow ordinary(L"MipoOrdinary", L"Notes");
    ASSERT_NO_FATAL_FAILURE(stack({ &lower, &higher }, ordinary));
    ASSERT_TRUE(test::is_above(higher, lower));

    focus_companion_browser();
    EXPECT_TRUE(test::pump_until([&] { return GetForegroundWindow() == higher; }));
}

TEST(BrowserFocus, AMinimizedMatchIsRestored)
{
    TestWindow browser(chromium, L"localhost:3004/login - Chromium");
    TestWindow ordinary(L"MipoOrdinary", L"Notes");
    ASSERT_NO_FATAL_FAILURE(stack({ &browser }, ordinary));
    ShowWindow(browser, SW_MINIMIZE);
    ASSERT_TRUE(IsIconic(browser));

    focus_companion_browser();
    EXPECT_FALSE(IsIconic(browser));
    EXPECT_TRUE(test::pump_until([&] { return GetForegroundWindow() == browser; }));
}

TEST(BrowserFocus, WindowsThatDoNotShowTheSiteInABrowserAreSkipped)
{
    // The match lies lowest; each window above it fails one rule.
    TestWindow match(mozilla, L"127.0.0.1:3600 - Mozilla Firefox");
    TestWindow hidden(mozilla, L"Zindra Mipo - Mozilla Firefox");
    // Class names are registered without regard to case, so this one differs in its number too.
    TestWindow class_in_other_case(L"chrome_widgetwin_2", L"Zindra Mipo - Chromium");
    TestWindow other_page(chromium, L"New Tab - Chromium");
    TestWindow not_a_browser(L"Notepad", L"zindra mipo.txt - Notepad");
    TestWindow ordinary(L"MipoOrdinary", L"Notes");
    ASSERT_NO_FATAL_FAILURE(stack({ &match, &hidden, &class_in_other_case, &other_page, &not_a_browser }, ordinary));
    ShowWindow(hidden, SW_HIDE);
    ASSERT_TRUE(test::is_above(hidden, match));

    focus_companion_browser();
    EXPECT_TRUE(test::pump_until([&] { return GetForegroundWindow() == match; }));
}

}
}
