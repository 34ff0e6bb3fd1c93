// The topmost keeper's thread on Windows: a WinEvent hook for foreground changes and the message
// loop that delivers them.
#include "topmost/topmost_keeper.hpp"

#include "platform/system_callback.hpp"

#include <windows.h>

#include <system_error>
#include <thread>

namespace mipo {

namespace {

// The system calls the event callback without user data, on the thread that installed the
// hook, so each hook thread keeps its poster here.
thread_local ForegroundChangePoster const* thread_poster = nullptr;

void CALLBACK on_foreground_event(HWINEVENTHOOK, DWORD event, HWND window, LONG, LONG, DWORD, DWORD)
{
    run_system_callback([&] {
        if (event != EVENT_SYSTEM_FOREGROUND || !window || !thread_poster)
            return;
        (*thread_poster)(reinterpret_cast<uint64_t>(window));
    });
}

// Names the thread for debuggers and crash reports. SetThreadDescription exists from Windows 10
// version 1607 on; on older systems the thread stays unnamed.
void name_this_thread()
{
    using SetThreadDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
    auto procedure = GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetThreadDescription");
    if (procedure)
        reinterpret_cast<SetThreadDescription>(reinterpret_cast<void*>(procedure))(GetCurrentThread(), L"mipo-topmost");
}

void run_hook_thread(ForegroundChangePoster post_change)
{
    name_this_thread();
    thread_poster = &post_change;
    // Out of context, the events arrive through this thread's message queue; events caused by
    // this program's own windows (the pet clicked to the front) are not delivered at all.
    HWINEVENTHOOK hook = SetWinEventHook(EVENT_SYSTEM_FOREGROUND, EVENT_SYSTEM_FOREGROUND, nullptr, on_foreground_event,
        0, 0, WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS);
    if (!hook || reinterpret_cast<intptr_t>(hook) == -1)
        return;
    MSG message;
    // GetMessageW answers -1 only for bad arguments; stopping then beats spinning.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    UnhookWinEvent(hook);
}

}

bool start_foreground_thread(ForegroundChangePoster post_change)
{
    try {
        std::thread(run_hook_thread, std::move(post_change)).detach();
        return true;
    } catch (std::system_error const&) {
        return false;
    }
}

}
