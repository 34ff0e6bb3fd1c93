// The shell's backend on Windows: a Win32 window holding the pet's view, and the thread's message
// loop as the run loop.
#include "shell/shell_backend.hpp"

#include "core/config.hpp"
#include "platform/system_callback.hpp"
#include "platform/win32/utf16.hpp"
#include "shell/pet_webview_win32.hpp"
#include "shell/popup_menu_win32.hpp"
#include "shell/window_monitor.hpp"
#include "topmost/reassert_topmost_win32.hpp"
#include "tray/notify_icon_win32.hpp"

#include <windows.h>

#include <dwmapi.h>
#include <shellscalingapi.h>

#include <cmath>
#include <deque>
#include <map>
#include <mutex>
#include <stdexcept>

namespace mipo {

namespace {

constexpr wchar_t pet_class[] = L"ZindraMipoPet";
constexpr wchar_t dispatcher_class[] = L"ZindraMipoDispatcher";
// Tells the dispatcher window that tasks wait in the queue.
constexpr UINT run_tasks_message = WM_APP + 1;
constexpr double standard_dpi = USER_DEFAULT_SCREEN_DPI;

int rounded(double value) { return static_cast<int>(std::lround(value)); }

[[noreturn]] void fail(char const* what)
{
    throw std::runtime_error(std::string(what) + " (error " + std::to_string(GetLastError()) + ")");
}

void register_class(wchar_t const* name, WNDPROC procedure)
{
    WNDCLASSEXW info {};
    info.cbSize = sizeof info;
    info.lpfnWndProc = procedure;
    info.hInstance = GetModuleHandleW(nullptr);
    info.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    info.lpszClassName = name;
    // No background brush: what the view does not draw stays transparent.
    if (!RegisterClassExW(&info) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        fail("cannot register a window class");
}

double dpi_of_monitor(HMONITOR monitor)
{
    UINT x = 0, y = 0;
    if (monitor && SUCCEEDED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &x, &y)) && x)
        return x;
    return GetDpiForSystem();
}

struct MonitorList {
    std::vector<Monitor> all;
    size_t primary = 0;
};

MonitorList list_monitors()
{
    MonitorList list;
    EnumDisplayMonitors(
        nullptr, nullptr,
        [](HMONITOR monitor, HDC, LPRECT, LPARAM data) -> BOOL {
            return run_system_callback([&] {
                auto& list = *reinterpret_cast<MonitorList*>(data);
                MONITORINFOEXW info {};
                info.cbSize = sizeof info;
                if (!GetMonitorInfoW(monitor, &info))
                    return TRUE;
                if (info.dwFlags & MONITORINFOF_PRIMARY)
                    list.primary = list.all.size();
                RECT const& r = info.rcMonitor;
                list.all.push_back({ utf16_to_utf8(info.szDevice), { double(r.left), double(r.top) },
                    { double(r.right - r.left), double(r.bottom - r.top) }, dpi_of_monitor(monitor) / standard_dpi });
                return TRUE;
            });
        },
        reinterpret_cast<LPARAM>(&list));
    return list;
}

// The tray icon as the shell front sees it: Windows' notification icon shows its own menu, so the
// front's request to show one is never needed.
class NotifyIconTray final : public TrayBackend {
public:
    NotifyIconTray(TrayIconState state, Handlers handlers)
        : m_icon(std::move(state),
            { .on_left_click = std::move(handlers.on_activate), .on_menu_item = std::move(handlers.on_menu_item) })
    {
    }
    TrayIconState const& state() const override { return m_icon.state(); }
    void update(TrayIconState state) override { m_icon.update(std::move(state)); }
    // The icon reads its menu's items each time the menu opens.
    void menu_changed() override { }

private:
    NotifyIcon m_icon;
};

class Win32ShellBackend final : public ShellBackend {
public:
    explicit Win32ShellBackend(Config const& config)
        : m_config(config)
        , m_logical_size { config.window.width, config.window.height }
        , m_com(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))
    {
        // The manifest asks for per-monitor awareness (version 2); a program started without it
        // (a test, or a loader that drops the manifest) asks here. Refused once set, harmlessly.
        SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
        register_class(pet_class, &Win32ShellBackend::pet_procedure);
        register_class(dispatcher_class, &Win32ShellBackend::dispatcher_procedure);
        // Posted work needs a window of its own: thread messages are lost while a menu or a
        // window move runs its own loop.
        m_dispatcher = CreateWindowExW(
            0, dispatcher_class, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), this);
        if (!m_dispatcher)
            fail("cannot create the dispatcher window");
    }

    ~Win32ShellBackend() override
    {
        // The front is ending: a window destroyed now reports to nobody.
        m_events = {};
        m_webview.reset();
        if (m_window)
            DestroyWindow(m_window);
        {
            std::lock_guard lock(m_mutex);
            DestroyWindow(m_dispatcher);
            m_dispatcher = nullptr;
        }
        if (SUCCEEDED(m_com))
            CoUninitialize();
    }

    void create_window(ShellEvents events) override;
    void run_loop() override;
    void stop_loop() override
    {
        m_running = false;
        // Wakes the loop if it waits for a message.
        PostMessageW(m_dispatcher, WM_NULL, 0, 0);
    }
    void post(std::function<void()> task) override;
    void repeat(std::chrono::milliseconds period, std::function<bool()> tick) override;
    void evaluate_script(std::string const& script) override
    {
        if (m_webview)
            m_webview->evaluate_script(script);
    }

    std::string title() override
    {
        if (!m_window)
            return {};
        std::wstring text(static_cast<size_t>(GetWindowTextLengthW(m_window)) + 1, L'\0');
        text.resize(static_cast<size_t>(GetWindowTextW(m_window, text.data(), static_cast<int>(text.size()))));
        return utf16_to_utf8(text);
    }
    std::optional<std::string> theme() override;
    double scale_factor() override { return dpi() / standard_dpi; }
    Position inner_position() override
    {
        POINT origin {};
        if (m_window)
            ClientToScreen(m_window, &origin);
        return { double(origin.x), double(origin.y) };
    }
    Position outer_position() override
    {
        RECT r = window_rect();
        return { double(r.left), double(r.top) };
    }
    Size inner_size() override
    {
        RECT r = client_rect();
        return { double(r.right), double(r.bottom) };
    }
    Size outer_size() override
    {
        RECT r = window_rect();
        return { double(r.right - r.left), double(r.bottom - r.top) };
    }
    std::optional<Monitor> current_monitor() override
    {
        if (!m_window)
            return std::nullopt;
        return monitor_of_window(list_monitors().all, outer_position(), outer_size());
    }
    std::optional<Monitor> primary_monitor() override
    {
        auto list = list_monitors();
        return list.all.empty() ? std::nullopt : std::optional(list.all[list.primary]);
    }
    std::vector<Monitor> monitors() override { return list_monitors().all; }
    Position cursor_position() override
    {
        POINT at {};
        GetCursorPos(&at);
        return { double(at.x), double(at.y) };
    }
    bool is_always_on_top() override { return extended_style() & WS_EX_TOPMOST; }
    bool is_decorated() override { return (style() & WS_CAPTION) == WS_CAPTION; }
    bool is_enabled() override { return m_window && IsWindowEnabled(m_window); }
    bool is_focused() override { return m_window && GetForegroundWindow() == m_window; }
    // No operation the page may call makes the pet window fill a screen.
    bool is_fullscreen() override { return false; }
    bool is_maximized() override { return m_window && IsZoomed(m_window); }
    bool is_minimized() override { return m_window && IsIconic(m_window); }
    bool is_resizable() override { return style() & WS_THICKFRAME; }
    bool is_visible() override { return m_window && IsWindowVisible(m_window); }
    // The view fills the client area.
    Position webview_position() override { return {}; }
    Size webview_size() override { return inner_size(); }
    uint64_t native_handle() override { return reinterpret_cast<uintptr_t>(m_window); }
    bool has_window() override { return m_window != nullptr; }

    void show() override
    {
        if (!m_window)
            return;
        if (m_webview)
            m_webview->set_visible(true);
        // Shown without activation, the pet never takes the focus from the application in front.
        ShowWindow(m_window, SW_SHOWNOACTIVATE);
    }
    void hide() override
    {
        if (!m_window)
            return;
        ShowWindow(m_window, SW_HIDE);
        if (m_webview)
            m_webview->set_visible(false);
    }
    void close() override
    {
        // Posted: the request that asks for it may come from inside the view, which the close
        // destroys.
        if (m_window)
            PostMessageW(m_window, WM_CLOSE, 0, 0);
    }
    void set_focus() override
    {
        if (m_window)
            SetForegroundWindow(m_window);
    }
    void set_position(Position logical) override
    {
        if (!m_window)
            return;
        double k = scale_factor();
        SetWindowPos(m_window, nullptr, rounded(logical.x * k), rounded(logical.y * k), 0, 0,
            SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    void set_size(Size logical) override
    {
        m_logical_size = logical;
        apply_size(dpi());
    }
    void set_always_on_top(bool on) override
    {
        if (m_window)
            SetWindowPos(
                m_window, on ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    void set_ignore_cursor_events(bool ignore) override;
    void start_dragging() override
    {
        if (!m_window)
            return;
        // The system's move loop, as if the user had grabbed a title bar at the pointer.
        POINT at {};
        GetCursorPos(&at);
        ReleaseCapture();
        PostMessageW(m_window, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(at.x, at.y));
    }
    void toggle_maximize() override
    {
        if (m_window)
            ShowWindow(m_window, IsZoomed(m_window) ? SW_RESTORE : SW_MAXIMIZE);
    }
    void raise_without_activating() override
    {
        if (m_window)
            mipo::raise_without_activating(m_window);
    }

    void popup_menu(std::shared_ptr<NativeMenu> menu, std::function<void(uint32_t tag)> on_chosen) override;
    std::unique_ptr<TrayBackend> make_tray(TrayIconState state, TrayBackend::Handlers handlers) override
    {
        return std::make_unique<NotifyIconTray>(std::move(state), std::move(handlers));
    }

private:
    static LRESULT CALLBACK pet_procedure(HWND, UINT, WPARAM, LPARAM);
    static LRESULT CALLBACK dispatcher_procedure(HWND, UINT, WPARAM, LPARAM);
    LRESULT handle(UINT message, WPARAM, LPARAM);
    void run_tasks();
    void run_timer(UINT_PTR id);
    void apply_size(double dpi);
    void bring_onto_screen();
    void failed(std::string const& why);

    double dpi() const { return m_window ? GetDpiForWindow(m_window) : GetDpiForSystem(); }
    LONG_PTR style() const { return m_window ? GetWindowLongPtrW(m_window, GWL_STYLE) : 0; }
    LONG_PTR extended_style() const { return m_window ? GetWindowLongPtrW(m_window, GWL_EXSTYLE) : 0; }
    RECT window_rect() const
    {
        RECT r {};
        if (m_window)
            GetWindowRect(m_window, &r);
        return r;
    }
    RECT client_rect() const
    {
        RECT r {};
        if (m_window)
            GetClientRect(m_window, &r);
        return r;
    }

    Config const& m_config;
    ShellEvents m_events;
    Size m_logical_size;
    HRESULT m_com;
    HWND m_window = nullptr;
    HWND m_dispatcher = nullptr;
    std::unique_ptr<PetWebview> m_webview;
    bool m_running = false;
    std::optional<std::string> m_failure;
    Position m_last_position { NAN, NAN };
    std::mutex m_mutex; // guards the tasks and the dispatcher's handle for other threads
    std::deque<std::function<void()>> m_tasks;
    bool m_wake_pending = false;
    // The repeating timers of the dispatcher window, by their timer ids.
    std::map<UINT_PTR, std::function<bool()>> m_timers;
    UINT_PTR m_next_timer = 1;
};

void Win32ShellBackend::create_window(ShellEvents events)
{
    m_events = std::move(events);
    auto const& table = m_config.window;
    DWORD style = WS_POPUP | WS_CLIPCHILDREN | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    if (table.decorations)
        style |= WS_CAPTION;
    if (table.resizable)
        style |= WS_THICKFRAME;
    // A tool window has no taskbar button; a window that does not activate keeps the focus where
    // the user works when it is shown or clicked. The page may still give it the focus.
    DWORD extended = WS_EX_NOACTIVATE;
    if (table.skip_taskbar)
        extended |= WS_EX_TOOLWINDOW;
    if (table.always_on_top)
        extended |= WS_EX_TOPMOST;
    // The system has no default place for a pop-up window; the pet places itself once it runs.
    // It starts on the primary monitor, sized for that monitor's scale.
    HMONITOR primary = MonitorFromPoint({ 0, 0 }, MONITOR_DEFAULTTOPRIMARY);
    double k = dpi_of_monitor(primary) / standard_dpi;
    m_window = CreateWindowExW(extended, pet_class, utf8_to_utf16(table.title).c_str(), style, 0, 0,
        rounded(table.width * k), rounded(table.height * k), nullptr, nullptr, GetModuleHandleW(nullptr), this);
    if (!m_window)
        fail("cannot create the pet window");
    // The size in physical pixels follows the window's own monitor.
    apply_size(dpi());
    if (table.transparent) {
        // Blur behind an empty region gives the window per-pixel alpha without blurring anything:
        // where the view draws nothing, the desktop shows through.
        HRGN nothing = CreateRectRgn(0, 0, -1, -1);
        DWM_BLURBEHIND blur {};
        blur.dwFlags = DWM_BB_ENABLE | DWM_BB_BLURREGION;
        blur.fEnable = TRUE;
        blur.hRgnBlur = nothing;
        DwmEnableBlurBehindWindow(m_window, &blur);
        if (nothing)
            DeleteObject(nothing);
    }
    if (table.ignore_cursor_events)
        set_ignore_cursor_events(true);

    m_webview = make_pet_webview(m_window, m_config,
        { .on_request =
                [this](std::string_view request) {
                    return m_events.on_request ? m_events.on_request(request) : std::string();
                },
            .on_failure = [this](std::string const& why) { failed(why); } });
    m_webview->fit(client_rect());
    if (table.visible)
        ShowWindow(m_window, table.focused ? SW_SHOW : SW_SHOWNOACTIVATE);
    else
        m_webview->set_visible(false);
}

void Win32ShellBackend::run_loop()
{
    // The view may have failed before the loop ever ran.
    m_running = !m_failure;
    MSG message;
    while (m_running) {
        // 0 is WM_QUIT, which nothing of the program posts; -1 only follows bad arguments.
        if (GetMessageW(&message, nullptr, 0, 0) <= 0)
            break;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    if (m_failure)
        throw std::runtime_error(*m_failure);
}

void Win32ShellBackend::post(std::function<void()> task)
{
    std::lock_guard lock(m_mutex);
    if (!m_dispatcher)
        return;
    m_tasks.push_back(std::move(task));
    // One wake-up serves every task queued before it runs. Should the system's queue be full,
    // the next task tries again.
    if (!m_wake_pending)
        m_wake_pending = PostMessageW(m_dispatcher, run_tasks_message, 0, 0);
}

void Win32ShellBackend::run_tasks()
{
    std::deque<std::function<void()>> tasks;
    {
        std::lock_guard lock(m_mutex);
        tasks.swap(m_tasks);
        m_wake_pending = false;
    }
    for (auto& task : tasks)
        task();
}

void Win32ShellBackend::repeat(std::chrono::milliseconds period, std::function<bool()> tick)
{
    if (!m_dispatcher)
        return;
    auto id = m_next_timer++;
    if (SetTimer(m_dispatcher, id, static_cast<UINT>(period.count()), nullptr))
        m_timers.emplace(id, std::move(tick));
}

void Win32ShellBackend::run_timer(UINT_PTR id)
{
    auto it = m_timers.find(id);
    if (it == m_timers.end())
        return;
    if (!it->second()) {
        KillTimer(m_dispatcher, id);
        m_timers.erase(it);
    }
}

// The view could not start: the user is told what to install, and the loop ends so that the
// program ends with the failure.
void Win32ShellBackend::failed(std::string const& why)
{
    if (m_failure)
        return;
    m_failure = why;
    MessageBoxW(nullptr, utf8_to_utf16(why).c_str(), utf8_to_utf16(m_config.identity.product_name).c_str(),
        MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
    stop_loop();
}

std::optional<std::string> Win32ShellBackend::theme()
{
    DWORD light = 1, size = sizeof light;
    RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
        L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &light, &size);
    return std::string(light ? "light" : "dark");
}

void Win32ShellBackend::apply_size(double dpi)
{
    if (!m_window)
        return;
    double k = dpi / standard_dpi;
    SetWindowPos(m_window, nullptr, 0, 0, rounded(m_logical_size.width * k), rounded(m_logical_size.height * k),
        SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// After a monitor went away the pet may lie where no screen is: it comes back to the bottom right
// of the nearest monitor's work area, where it starts when nothing is saved.
void Win32ShellBackend::bring_onto_screen()
{
    if (!m_window || MonitorFromWindow(m_window, MONITOR_DEFAULTTONULL))
        return;
    MONITORINFO info {};
    info.cbSize = sizeof info;
    if (!GetMonitorInfoW(MonitorFromWindow(m_window, MONITOR_DEFAULTTONEAREST), &info))
        return;
    RECT r = window_rect();
    SetWindowPos(m_window, nullptr, info.rcWork.right - (r.right - r.left), info.rcWork.bottom - (r.bottom - r.top), 0,
        0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32ShellBackend::set_ignore_cursor_events(bool ignore)
{
    if (!m_window)
        return;
    // A layered window that is also transparent is skipped by hit-testing, its view with it, so
    // the pointer reaches the windows below. Full opacity keeps it looking the same.
    LONG_PTR extended = extended_style();
    if (ignore) {
        SetWindowLongPtrW(m_window, GWL_EXSTYLE, extended | WS_EX_LAYERED | WS_EX_TRANSPARENT);
        SetLayeredWindowAttributes(m_window, 0, 255, LWA_ALPHA);
    } else {
        SetWindowLongPtrW(m_window, GWL_EXSTYLE, extended & ~(WS_EX_LAYERED | WS_EX_TRANSPARENT));
    }
}

void Win32ShellBackend::popup_menu(std::shared_ptr<NativeMenu> menu, std::function<void(uint32_t tag)> on_chosen)
{
    if (!m_window)
        return;
    POINT at {};
    GetCursorPos(&at);
    // Unless its owner is in front, the menu would stay open when the user clicks elsewhere; the
    // null message afterwards lets the next click reach its target.
    SetForegroundWindow(m_window);
    auto tag = track_popup_menu(*menu, m_window, at);
    PostMessageW(m_window, WM_NULL, 0, 0);
    if (tag)
        on_chosen(*tag);
}

LRESULT Win32ShellBackend::handle(UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_MOUSEACTIVATE:
        // A click on the pet leaves the application in front where it is.
        return MA_NOACTIVATE;
    case WM_ACTIVATE:
        // Nobody listens while the front is ending.
        if (m_events.on_focus)
            m_events.on_focus(LOWORD(wparam) != WA_INACTIVE);
        break;
    case WM_MOVE: {
        RECT r = window_rect();
        Position now { double(r.left), double(r.top) };
        if (m_events.on_moved && (now.x != m_last_position.x || now.y != m_last_position.y)) {
            m_last_position = now;
            m_events.on_moved(now);
        }
        break;
    }
    case WM_SIZE:
        if (m_webview)
            m_webview->fit(client_rect());
        break;
    case WM_GETMINMAXINFO: {
        // No limits of the system's own: the pet may be smaller than a title bar needs.
        auto* limits = reinterpret_cast<MINMAXINFO*>(lparam);
        limits->ptMinTrackSize = { 1, 1 };
        return 0;
    }
    case WM_DPICHANGED: {
        // Moved to a monitor of another scale: the same logical size there, at the place the
        // system proposes.
        auto const* proposed = reinterpret_cast<RECT const*>(lparam);
        SetWindowPos(
            m_window, nullptr, proposed->left, proposed->top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        apply_size(HIWORD(wparam));
        return 0;
    }
    case WM_DISPLAYCHANGE:
        // The monitors changed: the pet keeps its logical size and stays on a screen.
        apply_size(dpi());
        bring_onto_screen();
        break;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        // The view draws everything; the window itself draws nothing.
        ValidateRect(m_window, nullptr);
        return 0;
    case WM_CLOSE:
        DestroyWindow(m_window);
        return 0;
    case WM_DESTROY:
        m_webview.reset();
        m_window = nullptr;
        if (m_events.on_window_closed)
            m_events.on_window_closed();
        return 0;
    }
    return DefWindowProcW(m_window, message, wparam, lparam);
}

LRESULT CALLBACK Win32ShellBackend::pet_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    return run_system_callback([&]() -> LRESULT {
        if (message == WM_NCCREATE) {
            auto* self = static_cast<Win32ShellBackend*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
            SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
            // Known from the first message on, as some arrive before CreateWindowExW returns.
            self->m_window = window;
        }
        auto* self = reinterpret_cast<Win32ShellBackend*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        // Once destroyed, the window is no longer the pet's.
        if (!self || self->m_window != window)
            return DefWindowProcW(window, message, wparam, lparam);
        return self->handle(message, wparam, lparam);
    });
}

LRESULT CALLBACK Win32ShellBackend::dispatcher_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    return run_system_callback([&]() -> LRESULT {
        if (message == WM_NCCREATE) {
            auto* self = static_cast<Win32ShellBackend*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
            SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        }
        auto* self = reinterpret_cast<Win32ShellBackend*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self && message == run_tasks_message) {
            self->run_tasks();
            return 0;
        }
        if (self && message == WM_TIMER) {
            self->run_timer(wparam);
            return 0;
        }
        return DefWindowProcW(window, message, wparam, lparam);
    });
}

}

std::unique_ptr<ShellBackend> make_shell_backend(Config const& config)
{
    return std::make_unique<Win32ShellBackend>(config);
}

}
