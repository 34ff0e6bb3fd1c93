// The shell's monitors on the real X server, split into two monitors the way a desktop that spans
// one output over two screens is: one of them has no output of its own, which GDK does not list.
#include "core/config.hpp"
#include "shell/shell_backend.hpp"
#include "x_fixture.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace mipo::test {
namespace {

// Runs xrandr with the arguments and tells whether it succeeded; what it reports is dropped.
bool xrandr(std::vector<std::string> args)
{
    std::vector<char*> argv { const_cast<char*>("xrandr") };
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int started = posix_spawnp(&pid, "xrandr", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return started == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The virtual display's one output split into a left and a right monitor, 960 x 1080 each, for
// as long as the object lives; only the left one keeps the output. The server lists the primary
// monitor first.
class TwoMonitors {
public:
    explicit TwoMonitors(bool right_is_primary = false)
    {
        m_ok = xrandr({ "--setmonitor", "left", "960/254x1080/286+0+0", "screen" })
            && xrandr({ "--setmonitor", right_is_primary ? "*right" : "right", "960/254x1080/286+960+0", "none" });
    }
    ~TwoMonitors()
    {
        xrandr({ "--delmonitor", "left" });
        xrandr({ "--delmonitor", "right" });
    }
    TwoMonitors(TwoMonitors const&) = delete;
    TwoMonitors& operator=(TwoMonitors const&) = delete;

    bool ok() const { return m_ok; }

private:
    bool m_ok = false;
};

std::string number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

std::string describe(Monitor const& m)
{
    return m.name + " at " + number(m.position.x) + "," + number(m.position.y) + " size " + number(m.size.width) + "x"
        + number(m.size.height) + " scale " + number(m.scale_factor);
}

std::vector<std::string> describe(std::vector<Monitor> const& list)
{
    std::vector<std::string> out;
    for (auto const& m : list)
        out.push_back(describe(m));
    return out;
}

std::string describe(std::optional<Monitor> const& m) { return m ? describe(*m) : "none"; }

// The real backend with its pet window shown; the run loop is turned by hand.
struct PetWindow {
    Config config = build_config(embedded_assets(), application_icon());
    std::unique_ptr<ShellBackend> backend = make_shell_backend(config);

    PetWindow()
    {
        backend->create_window({
            .on_request = [](std::string_view) { return std::string(); },
            .on_moved = [](Position) {},
            .on_focus = [](bool) {},
            .on_window_closed = [] {},
        });
    }

    // Turns the run loop until `condition` holds, for up to five seconds.
    bool turn_until(std::function<bool()> const& condition)
    {
        for (int i = 0; i < 500; ++i) {
            while (g_main_context_iteration(nullptr, FALSE)) { }
            if (condition())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // Moves the window to a place given in logical pixels and waits until it is there.
    bool move_to(Position logical)
    {
        backend->set_position(logical);
        return turn_until([&] {
            double k = backend->scale_factor();
            Position at = backend->outer_position();
            return backend->is_visible() && at.x == logical.x * k && at.y == logical.y * k;
        });
    }
};

TEST(ShellMonitors, EveryMonitorIsListedEvenOneWithoutAnOutput)
{
    XFixture x;
    if (!x.ready())
        GTEST_SKIP() << "needs an X display with an EWMH window manager";
    Config config = build_config(embedded_assets(), application_icon());
    auto backend = make_shell_backend(config);

    struct Case {
        char const* what;
        bool right_is_primary;
        std::vector<std::string> listed;
        std::string primary;
    };
    std::string const scale = " scale " + number(backend->scale_factor());
    std::string const left = "left at 0,0 size 960x1080" + scale, right = "right at 960,0 size 960x1080" + scale;
    Case const cases[] = {
        { "no primary named: the first stands in", false, { left, right }, left },
        { "the right one named primary", true, { right, left }, right },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        TwoMonitors two(c.right_is_primary);
        ASSERT_TRUE(two.ok()) << "xrandr could not split the virtual display's output \"screen\"";
        EXPECT_EQ(describe(backend->monitors()), c.listed);
        EXPECT_EQ(describe(backend->primary_monitor()), c.primary);
    }
}

TEST(ShellMonitors, TheCurrentMonitorFollowsTheWindow)
{
    XFixture x;
    if (!x.ready())
        GTEST_SKIP() << "needs an X display with an EWMH window manager";
    TwoMonitors two;
    ASSERT_TRUE(two.ok()) << "xrandr could not split the virtual display's output \"screen\"";
    PetWindow pet;

    struct Case {
        char const* what;
        Position at;
        std::string monitor;
    };
    Case const cases[] = {
        { "onto the right monitor", { 1000, 100 }, "right" },
        { "back onto the left one", { 100, 100 }, "left" },
        // The window is 159 pixels wide: its centre is on the right monitor.
        { "across the seam, mostly on the right", { 900, 100 }, "right" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(pet.move_to(c.at));
        auto current = pet.backend->current_monitor();
        ASSERT_TRUE(current);
        EXPECT_EQ(current->name, c.monitor);
    }
}

TEST(ShellMonitors, TheNormalScreenIsBackOnceATestsMonitorsAreGone)
{
    XFixture x;
    if (!x.ready())
        GTEST_SKIP() << "needs an X display with an EWMH window manager";
    Config config = build_config(embedded_assets(), application_icon());
    auto backend = make_shell_backend(config);
    auto before = describe(backend->monitors());
    ASSERT_EQ(before.size(), 1u);
    {
        TwoMonitors two;
        ASSERT_TRUE(two.ok()) << "xrandr could not split the virtual display's output \"screen\"";
        ASSERT_EQ(backend->monitors().size(), 2u);
    }
    EXPECT_EQ(describe(backend->monitors()), before);
}

// GDK reads its scale once, when it opens the display, so the window at twice the scale lives in
// a process of its own, which splits the screen, reports what the backend answers and puts the
// screen back.
TEST(ShellMonitors, AtTwiceTheScaleTheWindowAndTheMonitorsAgreeInPhysicalPixels)
{
    XFixture x;
    if (!x.ready())
        GTEST_SKIP() << "needs an X display with an EWMH window manager";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("GDK_SCALE", "2", 1);
            std::string report = "xrandr could not split the screen";
            {
                TwoMonitors two;
                Config config = build_config(embedded_assets(), application_icon());
                auto before_window = make_shell_backend(config);
                std::string first = describe(before_window->primary_monitor());
                PetWindow pet;
                auto& b = *pet.backend;
                if (two.ok() && pet.move_to({ 500, 50 })) {
                    Position at = b.outer_position();
                    Size size = b.outer_size();
                    report = "scale " + number(b.scale_factor()) + "; window at " + number(at.x) + "," + number(at.y)
                        + " size " + number(size.width) + "x" + number(size.height) + " on "
                        + describe(b.current_monitor()) + "; monitors";
                    for (auto const& m : describe(b.monitors()))
                        report += " " + m + ";";
                    report += " before the window " + first;
                } else if (two.ok()) {
                    report = "the window did not reach its place";
                }
            }
            std::fprintf(stderr, "%s\n", report.c_str());
            std::_Exit(0);
        },
        testing::ExitedWithCode(0),
        "scale 2; window at 1000,100 size 318x452 on right at 960,0 size 960x1080 scale 2; monitors left at 0,0 "
        "size 960x1080 scale 2; right at 960,0 size 960x1080 scale 2; before the window left at 0,0 size 960x1080 "
        "scale 2");
}

}
}
