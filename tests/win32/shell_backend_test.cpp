// The Win32 backend in this process: work posted from other threads, the run loop's ending, and
// what the pet window does when the monitors or their scale change.
#include "core/config.hpp"
#include "shell/shell.hpp"
#include "shell/shell_backend.hpp"
#include "test_windows.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace mipo {
namespace {

constexpr AssetEntry page[] = { { "/index.html", {} } };

Config const& config()
{
    static Config const built = build_config(page, application_icon());
    return built;
}

struct BackendTest : testing::Test {
    BackendTest() { SetThreadDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2); }

    std::unique_ptr<ShellBackend> backend = make_shell_backend(config());
    int closed = 0;

    HWND open()
    {
        backend->create_window({ .on_request = [](std::string_view) { return std::string(); },
            .on_moved = [](Position) {},
            .on_focus = [](bool) {},
            .on_window_closed = [this] { ++closed; } });
        return reinterpret_cast<HWND>(backend->native_handle());
    }
};

TEST_F(BackendTest, WorkPostedFromOtherThreadsRunsOnTheMainThreadInOrder)
{
    constexpr int threads = 4, tasks_each = 250;
    DWORD main_thread = GetCurrentThreadId();
    std::vector<std::vector<int>> ran(threads);
    int elsewhere = 0;
    std::vector<std::thread> posters;
    for (int t = 0; t < threads; ++t)
        posters.emplace_back([&, t] {
            for (int i = 0; i < tasks_each; ++i)
                backend->post([&, t, i] {
                    elsewhere += GetCurrentThreadId() != main_thread;
                    ran[t].push_back(i);
                });
        });
    std::thread stopper([&] {
        for (auto& poster : posters)
            poster.join();
        backend->post([&] { backend->stop_loop(); });
    });
    backend->run_loop();
    stopper.join();
    EXPECT_EQ(elsewhere, 0);
    for (auto const& each : ran) {
        ASSERT_EQ(each.size(), size_t(tasks_each));
        EXPECT_TRUE(std::ranges::is_sorted(each));
    }
}

// A repeating timer runs on the main thread until its tick answers false, and then never again.
TEST_F(BackendTest, ARepeatingTimerTicksUntilItAnswersFalse)
{
    DWORD main_thread = GetCurrentThreadId();
    int ticks = 0, elsewhere = 0, after_stop = 0;
    backend->repeat(std::chrono::milliseconds(10), [&] {
        elsewhere += GetCurrentThreadId() != main_thread;
        return ++ticks < 3;
    });
    // A second timer outlives the first by a few ticks, so that a tick after the stop would show.
    backend->repeat(std::chrono::milliseconds(10), [&] {
        if (ticks >= 3 && ++after_stop == 5)
            backend->stop_loop();
        return true;
    });
    backend->run_loop();
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(elsewhere, 0);
}

TEST_F(BackendTest, SystemCloseEndsTheShellsRunWithZero)
{
    Shell shell(std::move(backend));
    int code
        = shell.run([&] { PostMessageW(reinterpret_cast<HWND>(shell.native_handle()), WM_SYSCOMMAND, SC_CLOSE, 0); });
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(shell.has_window());
}

TEST_F(BackendTest, ExitRequestedFromAnotherThreadEndsTheRunWithItsCode)
{
    Shell shell(std::move(backend));
    std::thread requester;
    int code = shell.run([&] { requester = std::thread([&] { shell.exit(7); }); });
    requester.join();
    EXPECT_EQ(code, 7);
}

TEST_F(BackendTest, ScaleChangeKeepsTheLogicalSize)
{
    HWND pet = open();
    ASSERT_TRUE(pet);
    backend->set_size({ 100, 60 });
    // What the system sends when the window reaches a monitor of twice the scale, proposing a
    // place there (and a size the window does not take from it).
    RECT proposed { 500, 300, 501, 301 };
    SendMessageW(pet, WM_DPICHANGED, MAKEWPARAM(192, 192), reinterpret_cast<LPARAM>(&proposed));
    RECT r {};
    GetWindowRect(pet, &r);
    EXPECT_EQ(r.left, 500);
    EXPECT_EQ(r.top, 300);
    EXPECT_EQ(r.right - r.left, 200);
    EXPECT_EQ(r.bottom - r.top, 120);
}

TEST_F(BackendTest, AfterADisplayChangeThePetIsBackOnAScreen)
{
    HWND pet = open();
    ASSERT_TRUE(pet);
    // Where a monitor that has gone away used to be.
    SetWindowPos(pet, nullptr, -5000, -5000, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ASSERT_EQ(MonitorFromWindow(pet, MONITOR_DEFAULTTONULL), nullptr);
    SendMessageW(pet, WM_DISPLAYCHANGE, 32, MAKELPARAM(1280, 800));
    HMONITOR monitor = MonitorFromWindow(pet, MONITOR_DEFAULTTONULL);
    ASSERT_NE(monitor, nullptr);
    MONITORINFO info {};
    info.cbSize = sizeof info;
    GetMonitorInfoW(monitor, &info);
    RECT r {};
    GetWindowRect(pet, &r);
    EXPECT_EQ(r.right, info.rcWork.right);
    EXPECT_EQ(r.bottom, info.rcWork.bottom);
    EXPECT_EQ(r.right - r.left, 159);
}

TEST_F(BackendTest, MonitorsAndCursorInPhysicalPixels)
{
    HWND pet = open();
    ASSERT_TRUE(pet);
    auto monitors = backend->monitors();
    ASSERT_FALSE(monitors.empty());
    auto primary = backend->primary_monitor();
    ASSERT_TRUE(primary);
    EXPECT_EQ(primary->position.x, 0);
    EXPECT_EQ(primary->position.y, 0);
    EXPECT_EQ(primary->scale_factor, 1);
    backend->set_position({ 10, 20 });
    auto current = backend->current_monitor();
    ASSERT_TRUE(current);
    EXPECT_EQ(current->name, primary->name);
    ASSERT_TRUE(SetCursorPos(150, 90));
    EXPECT_EQ(backend->cursor_position().x, 150);
    EXPECT_EQ(backend->cursor_position().y, 90);
}

}
}
