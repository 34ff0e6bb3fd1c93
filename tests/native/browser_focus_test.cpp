// The companion site's browser window is found among real windows and brought forward by the
// window manager.
#include "browser_focus/browser_focus.hpp"
#include "x_fixture.hpp"

#include <gtest/gtest.h>

namespace mipo::test {
namespace {

// The state defaults to Shown, so the table spells it out only for windows that differ.
struct Candidate {
    char const* title;
    char const* class_name;
    enum { Shown, Minimized, Unmapped } state = Shown;
};

struct Case {
    char const* what;
    std::vector<Candidate> windows; // opened in this order, so each lies above the one before
    int chosen; // index of the window brought forward, -1 for none
};

TEST(FocusCompanionBrowser, BringsTheHighestVisibleBrowserWindowOfTheSiteForward)
{
    XFixture x;
    // Activation and minimizing are the window manager's work, so without one no case could be
    // judged.
    if (!x.ready())
        GTEST_SKIP() << "needs an X display with an EWMH window manager";
    // In the third case both windows match and index 1 wins because it was opened last. The last
    // case gathers near misses: an unmapped window, a terminal with the name in its title, a class
    // in the wrong case and a title without a marker.
    Case const cases[] = {
        { "the product name in upper case", { { "ZINDRA MIPO - Customize - Chromium", "Chromium" } }, 0 },
        { "a minimized window is restored first",
            { { "Login — localhost:3004 — Mozilla Firefox", "firefox", Candidate::Minimized } }, 0 },
        { "of two matching windows the higher one",
            { { "Zindra Mipo - Chromium", "Chromium" }, { "127.0.0.1:3600/account", "Chromium" } }, 1 },
        { "a browser window without a marker is passed over",
            { { "Zindra Mipo", "Firefox" }, { "New Tab - Chromium", "Chromium" } }, 0 },
        { "no visible browser window with a marker",
            { { "Zindra Mipo", "Chromium", Candidate::Unmapped }, { "Zindra Mipo notes", "XTerm" },
                { "Zindra Mipo", "chromium" }, { "New Tab - Chromium", "Chromium" } },
            -1 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Window> windows;
        for (auto const& candidate : c.windows) {
            windows.push_back(x.open({ .title = candidate.title,
                .class_name = candidate.class_name,
                .mapped = candidate.state != Candidate::Unmapped }));
        }
        for (size_t i = 0; i < windows.size(); ++i) {
            if (c.windows[i].state == Candidate::Minimized)
                x.minimize(windows[i]);
        }
        // The user works in another window that covers them all.
        Window work = x.open({ .title = "work" });
        // Without this the window opened last might already be active, and a case could pass
        // though the call did nothing.
        x.activate(work);

        focus_companion_browser();
        x.settle(work);

        // When no window is expected there is no change to wait for, so the work window must
        // simply still be active.
        if (c.chosen < 0) {
            EXPECT_EQ(x.active_window(), work);
        } else {
            Window chosen = windows[static_cast<size_t>(c.chosen)];
            // The window manager acts on its own time, hence the wait before the other two checks.
            EXPECT_TRUE(x.wait_for([&] { return x.active_window() == chosen; }));
            EXPECT_FALSE(x.is_minimized(chosen));
            EXPECT_TRUE(x.is_viewable(chosen));
        }
        // Leftover windows would count as candidates in the next case.
        for (Window window : windows)
            x.close(window);
        x.close(work);
    }
}

}
}
