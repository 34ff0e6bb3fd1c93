// The topmost keeper with a real foreground change of another process: the change reaches the
// main thread as one task, and the task puts the pet back above another always-on-top window
// without taking the focus from the program the user switched to.
#include "topmost/reassert_topmost_win32.hpp"
#include "topmost/topmost_keeper.hpp"

#include "test_windows.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <mutex>

namespace mipo {
namespace {

// The main thread's side: changes posted from the hook thread wait here in order.
class PostedChanges {
public:
    PostedChanges()
        : m_main_thread(GetCurrentThreadId())
    {
    }

    void post(uint64_t window)
    {
        std::lock_guard lock(m_mutex);
        m_windows.push_back(window);
        PostThreadMessageW(m_main_thread, WM_NULL, 0, 0);
    }

    std::deque<uint64_t> take()
    {
        std::lock_guard lock(m_mutex);
        return std::exchange(m_windows, {});
    }

    bool empty()
    {
        std::lock_guard lock(m_mutex);
        return m_windows.empty();
    }

private:
    DWORD m_main_thread;
    std::mutex m_mutex;
    std::deque<uint64_t> m_windows;
};

TEST(TopmostKeeper, RaisesThePetAboveAnotherTopmostWindowWithoutActivatingIt)
{
    // The hook thread lives as long as the process, and so must what it posts to.
    static PostedChanges changes;
    ASSERT_TRUE(start_foreground_thread([&](uint64_t window) { changes.post(window); }));

    // The pet, then another always-on-top window over it. Both are shown before the other
    // program starts: the window manager under Wine may give a newly shown window the focus.
    // The pet starts without its always-on-top flag, so that only a raise into the topmost band
    // can put it over the other window.
    test::TestWindow pet(L"MipoPet", L"Zindra Mipo");
    test::TestWindow task_manager(L"MipoAlwaysOnTop", L"Task Manager", WS_EX_TOPMOST);
    ShowWindow(pet, SW_SHOWNOACTIVATE);
    ShowWindow(task_manager, SW_SHOWNOACTIVATE);

    test::StandInProgram other_program(L"my.tool.exe");
    HWND other_window = other_program.wait_until_in_front();
    ASSERT_TRUE(other_window);
    // The hook thread starts on its own time, and a change before its hook is in place goes
    // unseen: the other program is asked to come to the front again until one arrives.
    ULONGLONG next_ask = 0;
    ASSERT_TRUE(test::pump_until([&] {
        if (GetTickCount64() >= next_ask) {
            PostMessageW(other_window, WM_APP, 0, 0);
            next_ask = GetTickCount64() + 1000;
        }
        return !changes.empty();
    }));
    ASSERT_TRUE(test::is_above(task_manager, pet));

    // The event of the pet coming to the front is not delivered (it is this process's), and the
    // other program's, raised after it, is the first to arrive. Wine 8 delivers a process's own
    // events to its out-of-context hooks despite WINEVENT_SKIPOWNPROCESS, so there the pet's
    // event is not raised and only the carried window is checked.
    changes.take();
    if (!test::under_wine())
        NotifyWinEvent(EVENT_SYSTEM_FOREGROUND, pet, OBJID_WINDOW, CHILDID_SELF);
    PostMessageW(other_window, WM_APP, 0, 0);
    ASSERT_TRUE(test::pump_until([&] { return !changes.empty(); }));
    EXPECT_EQ(changes.take().front(), reinterpret_cast<uint64_t>(other_window));

    // What the posted task does on the main thread when another window came to the front.
    raise_without_activating(pet);
    EXPECT_TRUE(test::is_above(pet, task_manager));
    EXPECT_TRUE(GetWindowLongPtrW(pet, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_EQ(GetForegroundWindow(), other_window);
    EXPECT_NE(GetActiveWindow(), static_cast<HWND>(pet));
}

}
}
