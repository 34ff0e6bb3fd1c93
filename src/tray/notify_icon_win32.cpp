#include "tray/notify_icon_win32.hpp"

#include "core/config.hpp"
#include "platform/system_callback.hpp"
#include "platform/win32/system_message.hpp"
#include "platform/win32/utf16.hpp"
#include "shell/popup_menu_win32.hpp"
#include "tray/application_icon_files.hpp"

#include <shellapi.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace mipo {

namespace {

constexpr UINT icon_id = 1;
constexpr wchar_t window_class[] = L"ZindraMipoNotifyIcon";

[[noreturn]] void fail(char const* what)
{
    throw std::runtime_error(std::string(what) + ": " + system_message(GetLastError()));
}

// A 32-bit colour bitmap carries the alpha channel; the mask is all zeros, as the alpha decides.
HICON icon_from_image(Image const& image)
{
    if (!image.width || !image.height || image.rgba.size() != size_t(image.width) * image.height * 4)
        throw std::runtime_error("the tray icon's image is not RGBA of its size");
    BITMAPV5HEADER header {};
    header.bV5Size = sizeof header;
    header.bV5Width = static_cast<LONG>(image.width);
    header.bV5Height = -static_cast<LONG>(image.height); // top row first, as in the image
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_BITFIELDS;
    header.bV5RedMask = 0x00FF0000;
    header.bV5GreenMask = 0x0000FF00;
    header.bV5BlueMask = 0x000000FF;
    header.bV5AlphaMask = 0xFF000000;
    void* bits = nullptr;
    HBITMAP color
        = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!color)
        fail("cannot make the tray icon's image");
    auto* pixels = static_cast<uint8_t*>(bits);
    for (size_t i = 0; i < image.rgba.size(); i += 4) {
        pixels[i] = image.rgba[i + 2];
        pixels[i + 1] = image.rgba[i + 1];
        pixels[i + 2] = image.rgba[i];
        pixels[i + 3] = image.rgba[i + 3];
    }
    // Monochrome rows are padded to 16 bits.
    std::vector<uint8_t> zeros((image.width + 15) / 16 * 2 * image.height);
    HBITMAP mask = CreateBitmap(static_cast<int>(image.width), static_cast<int>(image.height), 1, 1, zeros.data());
    ICONINFO info { TRUE, 0, 0, mask, color };
    HICON icon = mask ? CreateIconIndirect(&info) : nullptr;
    DWORD error = GetLastError();
    DeleteObject(color);
    if (mask)
        DeleteObject(mask);
    if (!icon) {
        SetLastError(error);
        fail("cannot make the tray icon's image");
    }
    return icon;
}

// The notification area draws icons at the small-icon size: 16 pixels at the usual density, up
// to 32 on a dense screen. The application's own icon is built in at larger sizes too, as PNG
// files that the system reads itself, so there it gets a rendering that fits rather than the
// small icon enlarged. Any other icon is made from its pixels.
HICON make_icon(Image const& image)
{
    int const side = GetSystemMetrics(SM_CXSMICON);
    auto small = application_icon();
    if (side > int(icon_side) && image.width == icon_side && image.height == icon_side
        && std::ranges::equal(image.rgba, small)) {
        auto files = application_icon_files();
        auto fits = std::ranges::find_if(files, [&](IconFile const& file) { return int(file.side) >= side; });
        // Icon data of version 0x00030000 may be a whole PNG file.
        HICON icon = nullptr;
        if (fits != files.end())
            icon = CreateIconFromResourceEx(const_cast<BYTE*>(fits->png.data()), static_cast<DWORD>(fits->png.size()),
                TRUE, 0x00030000, side, side, LR_DEFAULTCOLOR);
        if (icon)
            return icon;
    }
    return icon_from_image(image);
}

HWND create_window()
{
    WNDCLASSEXW window_class_info {};
    window_class_info.cbSize = sizeof window_class_info;
    window_class_info.lpfnWndProc = DefWindowProcW;
    window_class_info.hInstance = GetModuleHandleW(nullptr);
    window_class_info.lpszClassName = window_class;
    if (!RegisterClassExW(&window_class_info) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        fail("cannot register the tray window class");
    // Never shown. A message-only window would not do: the menu needs a window that can come to
    // the foreground.
    HWND window = CreateWindowExW(WS_EX_TOOLWINDOW, window_class, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
        GetModuleHandleW(nullptr), nullptr);
    if (!window)
        fail("cannot create the tray window");
    return window;
}

NOTIFYICONDATAW icon_data(HWND window)
{
    NOTIFYICONDATAW data {};
    data.cbSize = sizeof data;
    data.hWnd = window;
    data.uID = icon_id;
    return data;
}

}

NotifyIcon::NotifyIcon(TrayIconState state, Handlers handlers)
    : m_state(std::move(state))
    , m_handlers(std::move(handlers))
{
    // Explorer announces a restart with this message; the icon is then shown again.
    m_taskbar_created = RegisterWindowMessageW(L"TaskbarCreated");
    try {
        if (m_state.icon)
            m_icon = make_icon(*m_state.icon);
        m_window = create_window();
        SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        SetWindowLongPtrW(m_window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&NotifyIcon::window_procedure));
        if (m_state.visible && !show())
            fail("the notification area refused the tray icon");
    } catch (...) {
        release();
        throw;
    }
}

NotifyIcon::~NotifyIcon() { release(); }

void NotifyIcon::release()
{
    if (m_window) {
        auto data = icon_data(m_window);
        if (m_shown)
            Shell_NotifyIconW(NIM_DELETE, &data);
        DestroyWindow(m_window);
    }
    if (m_icon)
        DestroyIcon(m_icon);
    m_window = nullptr;
    m_icon = nullptr;
    m_shown = false;
}

bool NotifyIcon::show()
{
    auto data = icon_data(m_window);
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_SHOWTIP;
    data.uCallbackMessage = notify_message;
    data.hIcon = m_icon;
    auto tooltip = utf8_to_utf16(m_state.tooltip);
    tooltip.resize(std::min(tooltip.size(), std::size(data.szTip) - 1));
    std::ranges::copy(tooltip, data.szTip);
    if (m_shown)
        return Shell_NotifyIconW(NIM_MODIFY, &data);
    if (!Shell_NotifyIconW(NIM_ADD, &data))
        return false;
    m_shown = true;
    // Version 4 reports a right click (and the keyboard's menu key) as WM_CONTEXTMENU.
    data.uVersion = NOTIFYICON_VERSION_4;
    Shell_NotifyIconW(NIM_SETVERSION, &data);
    return true;
}

void NotifyIcon::update(TrayIconState state)
{
    HICON icon = state.icon ? make_icon(*state.icon) : nullptr;
    if (m_icon)
        DestroyIcon(m_icon);
    m_icon = icon;
    m_state = std::move(state);
    if (m_state.visible) {
        show();
    } else if (m_shown) {
        auto data = icon_data(m_window);
        Shell_NotifyIconW(NIM_DELETE, &data);
        m_shown = false;
    }
}

void NotifyIcon::show_menu(POINT at)
{
    if (!m_state.menu)
        return;
    // Unless its owner is the foreground window, the menu would not close when the user clicks
    // elsewhere; the null message afterwards lets the next click reach its target (a documented
    // quirk of menus opened from the notification area).
    SetForegroundWindow(m_window);
    auto menu = m_state.menu; // kept alive even if an update replaces it while the menu is open
    menu->opening();
    auto tag = track_popup_menu(*menu, m_window, at);
    PostMessageW(m_window, WM_NULL, 0, 0);
    if (tag)
        m_handlers.on_menu_item(*tag);
}

LRESULT NotifyIcon::handle(UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == notify_message) {
        POINT at { static_cast<short>(LOWORD(wparam)), static_cast<short>(HIWORD(wparam)) };
        switch (LOWORD(lparam)) {
        case WM_LBUTTONUP:
            if (m_state.menu_on_left_click)
                show_menu(at);
            else
                m_handlers.on_left_click();
            break;
        case WM_CONTEXTMENU:
            show_menu(at);
            break;
        }
        return 0;
    }
    if (message == m_taskbar_created && m_taskbar_created) {
        m_shown = false;
        if (m_state.visible)
            show();
        return 0;
    }
    return DefWindowProcW(m_window, message, wparam, lparam);
}

LRESULT CALLBACK NotifyIcon::window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    return run_system_callback([&] {
        auto* icon = reinterpret_cast<NotifyIcon*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        return icon ? icon->handle(message, wparam, lparam) : DefWindowProcW(window, message, wparam, lparam);
    });
}

}
