// Bringing the browser window that shows the companion site to the front on Windows.
#include "browser_focus/browser_focus.hpp"

#include "browser_focus/companion_window.hpp"
#include "platform/system_callback.hpp"
#include "platform/win32/utf16.hpp"

#include <windows.h>

#include <mutex>

namespace mipo {

namespace {

constexpr int class_buffer_units = 256;
constexpr int title_buffer_units = 512;

// The first matching window of one enumeration. The enumeration callback fills it and the caller
// reads it afterwards, each under the lock.
struct MatchSlot {
    std::mutex mutex;
    HWND window = nullptr;
};

bool is_companion_browser(HWND window)
{
    if (!IsWindowVisible(window))
        return false;
    wchar_t class_name[class_buffer_units] = {};
    int class_length = GetClassNameW(window, class_name, class_buffer_units);
    if (class_length <= 0 || !is_browser_class(utf16_to_utf8({ class_name, static_cast<size_t>(class_length) })))
        return false;
    wchar_t title[title_buffer_units] = {};
    int title_length = GetWindowTextW(window, title, title_buffer_units);
    return title_length > 0 && shows_companion_site(utf16_to_utf8({ title, static_cast<size_t>(title_length) }));
}

// Windows are enumerated from the top of the z-order down, so the first match is the one the
// user saw last.
BOOL CALLBACK consider_window(HWND window, LPARAM slot_address)
{
    return run_system_callback([&] {
        auto& slot = *reinterpret_cast<MatchSlot*>(slot_address);
        std::lock_guard lock(slot.mutex);
        if (!slot.window && is_companion_browser(window))
            slot.window = window;
        return TRUE;
    });
}

}

void focus_companion_browser()
{
    MatchSlot slot;
    // A failed enumeration leaves whatever it found before failing.
    EnumWindows(consider_window, reinterpret_cast<LPARAM>(&slot));
    HWND window = nullptr;
    {
        std::lock_guard lock(slot.mutex);
        window = slot.window;
    }
    if (!window)
        return;
    if (IsIconic(window))
        ShowWindow(window, SW_RESTORE);
    SetForegroundWindow(window);
}

}
