// The pet's view in builds without the WebView2 SDK (the cross build tested under Wine). It shows
// nothing; the bridge is driven by messages from another program (webview_stand_in_win32.hpp).
#include "shell/webview_stand_in_win32.hpp"

#include "platform/system_callback.hpp"
#include "shell/pet_webview_win32.hpp"

#include <stdexcept>

namespace mipo {

namespace {

// How long a script may wait for a driver that stopped reading its messages.
constexpr UINT driver_timeout_ms = 2000;

void send_text(HWND to, HWND from, ULONG_PTR tag, std::string const& text, UINT flags = SMTO_NORMAL)
{
    // The length leaves out the terminating zero, so `{}` travels as 2 bytes and the receiver must
    // go by cbData.
    COPYDATASTRUCT data { tag, static_cast<DWORD>(text.size()), const_cast<char*>(text.data()) };
    // The call blocks until the driver has handled the message, so the text need only outlive this
    // call. With SMTO_NORMAL this thread still takes messages sent to it meanwhile, so another
    // request can come in before the call returns.
    SendMessageTimeoutW(to, WM_COPYDATA, reinterpret_cast<WPARAM>(from), reinterpret_cast<LPARAM>(&data),
        flags | SMTO_ABORTIFHUNG, driver_timeout_ms, nullptr);
}

class StandInView final : public PetWebview {
public:
    StandInView(HWND parent, Handlers handlers)
        : m_handlers(std::move(handlers))
    {
        WNDCLASSEXW info {};
        info.cbSize = sizeof info;
        info.lpfnWndProc = &StandInView::procedure;
        info.hInstance = GetModuleHandleW(nullptr);
        info.lpszClassName = stand_in_view::window_class;
        // A second view in the same process finds the class registered already and goes on with
        // it.
        if (!RegisterClassExW(&info) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
            throw std::runtime_error("cannot register the stand-in view's window class");
        // `this` reaches the procedure with WM_NCCREATE, before this call returns and m_window is
        // set. The size stays zero until fit().
        m_window = CreateWindowExW(0, stand_in_view::window_class, L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, parent,
            nullptr, GetModuleHandleW(nullptr), this);
        if (!m_window)
            throw std::runtime_error("cannot create the stand-in view");
    }
    ~StandInView() override
    {
        // Unhooked first, so that the messages DestroyWindow sends find no object half torn down.
        SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
        DestroyWindow(m_window);
    }

    void evaluate_script(std::string const& script) override
    {
        // Scripts are dropped until a first request has named a driver, and again once its window
        // is gone.
        if (m_driver && IsWindow(m_driver))
            send_text(m_driver, m_window, stand_in_view::script, script);
    }
    void fit(RECT client) override
    {
        MoveWindow(m_window, 0, 0, client.right - client.left, client.bottom - client.top, FALSE);
    }
    void set_visible(bool visible) override { ShowWindow(m_window, visible ? SW_SHOWNA : SW_HIDE); }

private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
    {
        return run_system_callback([&]() -> LRESULT {
            if (message == WM_NCCREATE)
                SetWindowLongPtrW(window, GWLP_USERDATA,
                    reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams));
            auto* self = reinterpret_cast<StandInView*>(GetWindowLongPtrW(window, GWLP_USERDATA));
            if (self && message == WM_COPYDATA)
                return self->answer(reinterpret_cast<HWND>(wparam), *reinterpret_cast<COPYDATASTRUCT const*>(lparam));
            if (message == WM_PAINT) {
                // Left invalid, the window would be sent WM_PAINT again and again.
                ValidateRect(window, nullptr);
                return 0;
            }
            return DefWindowProcW(window, message, wparam, lparam);
        });
    }

    LRESULT answer(HWND driver, COPYDATASTRUCT const& data)
    {
        if (data.dwData != stand_in_view::request || !IsWindow(driver))
            return FALSE;
        // Set before the handler runs, so a script evaluated during it goes to this sender
        // already.
        m_driver = driver;
        std::string request(static_cast<char const*>(data.lpData), data.cbData);
        // Sent before TRUE is returned, so the driver gets the answer while its own send is still
        // waiting.
        send_text(driver, m_window, stand_in_view::answer, m_handlers.on_request(request));
        return TRUE;
    }

    Handlers m_handlers;
    HWND m_window = nullptr;
    HWND m_driver = nullptr; // the program that sent the last request
};

}

// The config goes unread. Failure comes as the constructor's exception, never as a null pointer.
std::unique_ptr<PetWebview> make_pet_webview(HWND window, Config const&, PetWebview::Handlers handlers)
{
    return std::make_unique<StandInView>(window, std::move(handlers));
}

}
