// Which monitor a window is on, as the current monitor query answers it: the centre decides,
// then the shared area; a window beside every monitor is on none.
#include "shell/window_monitor.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mipo {
namespace {

TEST(WindowMonitor, TheCentreDecidesThenTheSharedArea)
{
    // Two monitors side by side with a third that overlaps the right one's top-left corner.
    std::vector<Monitor> const monitors = {
        { "left", { 0, 0 }, { 960, 1080 }, 1 },
        { "right", { 960, 0 }, { 960, 1080 }, 1 },
        { "inset", { 960, 0 }, { 400, 300 }, 1 },
    };
    struct Case {
        char const* what;
        Position position;
        Size size;
        char const* expected; // nullptr: no monitor
    };
    Case const cases[] = {
        { "inside the left one", { 100, 100 }, { 200, 200 }, "left" },
        { "mostly on the right one, centre on it", { 900, 500 }, { 200, 100 }, "right" },
        { "centre exactly on the shared edge belongs to the right one", { 860, 500 }, { 200, 100 }, "right" },
        { "centre on two monitors: the first listed", { 1000, 50 }, { 100, 100 }, "right" },
        { "centre above every monitor, more of it over the right one", { 900, -200 }, { 200, 220 }, "right" },
        { "centre left of every monitor, a sliver on the left one", { -300, 400 }, { 310, 100 }, "left" },
        { "equal shares: the first listed", { 950, -100 }, { 20, 110 }, "left" },
        { "touching an edge only", { -200, 0 }, { 200, 100 }, nullptr },
        { "far away", { 5000, 5000 }, { 100, 100 }, nullptr },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        auto found = monitor_of_window(monitors, c.position, c.size);
        if (!c.expected) {
            EXPECT_FALSE(found);
            continue;
        }
        ASSERT_TRUE(found);
        EXPECT_EQ(found->name, c.expected);
    }
}

TEST(WindowMonitor, NoMonitorsNoAnswer) { EXPECT_FALSE(monitor_of_window({}, { 0, 0 }, { 100, 100 })); }

}
}
