#pragma once

#include "core/tray_icon.hpp"

#include <windows.h>

#include <cstdint>
#include <functional>

namespace mipo {

// One notification-area (tray) icon on Windows. A hidden window of its own receives the icon's
// pointer events and owns its menu, so the icon needs nothing from the pet window. Main thread
// only; the icon goes away with the object.
class NotifyIcon {
public:
    struct Handlers {
        std::function<void()> on_left_click; // the left button released over the icon
        std::function<void(uint32_t tag)> on_menu_item; // an item of the icon's menu chosen
    };

    // The message the icon reports its events with, in the version 4 form: the event in the low
    // word of lParam, the pointer's screen position in wParam.
    static constexpr UINT notify_message = WM_APP + 1;

    // Shows the icon unless the state hides it. A right click opens the state's menu, and so
    // does a left click when the state asks for it; otherwise a left click is reported. Throws
    // std::runtime_error when the window or the icon's image cannot be made, or the notification
    // area refuses the icon.
    NotifyIcon(TrayIconState state, Handlers handlers);
    ~NotifyIcon();
    NotifyIcon(NotifyIcon const&) = delete;
    NotifyIcon& operator=(NotifyIcon const&) = delete;

    TrayIconState const& state() const { return m_state; }
    // Shows the new image, tooltip and visibility. The menu is read each time it opens.
    void update(TrayIconState state);
    HWND window() const { return m_window; }

private:
    static LRESULT CALLBACK window_procedure(HWND, UINT, WPARAM, LPARAM);
    LRESULT handle(UINT message, WPARAM, LPARAM);
    bool show();
    void show_menu(POINT at);
    void release();

    TrayIconState m_state;
    Handlers m_handlers;
    HICON m_icon = nullptr;
    HWND m_window = nullptr;
    bool m_shown = false;
    UINT m_taskbar_created = 0;
};

}
