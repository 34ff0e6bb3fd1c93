// A stand-in for another program: one ordinary window that comes to the front when it opens and
// again whenever it is sent WM_APP, and is titled "stand-in ready" once it has opened. The tests
// copy this program under the names they need.
#include <windows.h>

namespace {

// What Windows does whenever a window comes to the front, and the Wine 8 the tests run under
// does not: raise EVENT_SYSTEM_FOREGROUND. Under Windows the system has raised it already.
void come_to_front(HWND window)
{
    SetForegroundWindow(window);
    if (GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version"))
        NotifyWinEvent(EVENT_SYSTEM_FOREGROUND, window, OBJID_WINDOW, CHILDID_SELF);
}

LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_APP:
        come_to_front(window);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    WNDCLASSW window_class {};
    window_class.lpfnWndProc = window_procedure;
    window_class.hInstance = instance;
    window_class.lpszClassName = L"MipoStandIn";
    RegisterClassW(&window_class);
    HWND window = CreateWindowExW(
        0, L"MipoStandIn", L"stand-in", WS_OVERLAPPEDWINDOW, 200, 200, 320, 200, nullptr, nullptr, instance, nullptr);
    ShowWindow(window, SW_SHOWNORMAL);
    come_to_front(window);
    // The tests wait for this title, so nothing of the start-up comes after their own steps.
    SetWindowTextW(window, L"stand-in ready");
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
