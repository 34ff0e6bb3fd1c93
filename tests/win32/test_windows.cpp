/*
 * Helpers for tests that need real windows and real processes. Waiting goes through pump_until,
 * which keeps dispatching the calling thread's messages while it polls a condition, so windows of
 * that thread stay responsive. StandInProgram copies an executable into a folder from fresh_folder
 * and starts it there; wait_until_in_front then recognises its window by process id and title, and
 * the destructor ends the process before deleting the folder.
 */
#include "test_windows.hpp"

#include <tlhelp32.h>

#include <atomic>

namespace mipo::test {

namespace {

// Long enough for Wine to start a process and its window manager to map a window; only a
// failing test waits this long.
constexpr ULONGLONG patience_ms = 15000;

LRESULT CALLBACK plain_window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    return DefWindowProcW(window, message, wparam, lparam);
}

bool belongs_to(HWND window, DWORD pid)
{
    DWORD owner = 0;
    // A null window stops here, and a window that is already gone gives thread id 0, so both count
    // as not belonging.
    return window && GetWindowThreadProcessId(window, &owner) && owner == pid;
}

}

TestWindow::TestWindow(std::wstring const& class_name, std::wstring const& title, DWORD extended_style)
{
    WNDCLASSW window_class {};
    window_class.lpfnWndProc = plain_window_procedure;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = class_name.c_str();
    RegisterClassW(&window_class); // a class registered before stays as it is
    static int offset = 0;
    // Staggers the windows diagonally: the first opens at 140, 140, the ninth at 460, 460, and the
    // tenth wraps round to 100, 100.
    offset = (offset + 40) % 400;
    m_window = CreateWindowExW(extended_style, class_name.c_str(), title.c_str(), WS_OVERLAPPEDWINDOW, 100 + offset,
        100 + offset, 300, 200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
}

TestWindow::~TestWindow() { DestroyWindow(m_window); }

bool TestWindow::bring_to_front()
{
    ShowWindow(m_window, SW_SHOW);
    SetForegroundWindow(m_window);
    return pump_until([&] { return GetForegroundWindow() == m_window; });
}

bool under_wine() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version"); }

bool pump_until(std::function<bool()> const& condition)
{
    ULONGLONG deadline = GetTickCount64() + patience_ms;
    while (true) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        if (condition())
            return true;
        // Tested after the condition, so a change that arrives during the last wait still counts
        // as success.
        if (GetTickCount64() > deadline)
            return false;
        // Changes made by other processes wake nobody here, so the condition is also polled.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
}

bool is_above(HWND upper, HWND lower)
{
    // GW_HWNDNEXT steps down the z-order, so meeting `lower` proves it is beneath; a window is not
    // above itself.
    for (HWND window = GetWindow(upper, GW_HWNDNEXT); window; window = GetWindow(window, GW_HWNDNEXT)) {
        if (window == lower)
            return true;
    }
    return false;
}

std::filesystem::path stand_in_program()
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return std::filesystem::path(path).parent_path() / L"stand_in_window.exe";
}

std::filesystem::path fresh_folder()
{
    static std::atomic<int> count = 0;
    auto folder = std::filesystem::temp_directory_path()
        / (L"mipo-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++count));
    // Process ids are reused, so a folder of the same name may remain from an earlier run.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

StandInProgram::StandInProgram(std::wstring const& file_name)
    : m_path(fresh_folder() / file_name)
{
    std::filesystem::copy_file(stand_in_program(), m_path);
    STARTUPINFOW startup {};
    startup.cb = sizeof startup;
    // Quoted so that a path with spaces stays one argument, and held in a string of its own
    // because CreateProcessW may write to the buffer.
    std::wstring command_line = L"\"" + m_path.wstring() + L"\"";
    if (!CreateProcessW(
            m_path.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &m_process))
        m_process = {};
}

StandInProgram::~StandInProgram()
{
    if (m_process.hProcess) {
        TerminateProcess(m_process.hProcess, 0);
        // Termination is asynchronous, and Windows does not delete the executable of a process
        // that is still running.
        WaitForSingleObject(m_process.hProcess, static_cast<DWORD>(patience_ms));
        CloseHandle(m_process.hProcess);
        CloseHandle(m_process.hThread);
    }
    std::error_code ignored;
    std::filesystem::remove_all(m_path.parent_path(), ignored);
}

HWND StandInProgram::wait_until_in_front() const
{
    if (!m_process.hProcess)
        return nullptr;
    auto ready = [&](HWND window) {
        wchar_t title[32] = {};
        return belongs_to(window, pid()) && GetWindowTextW(window, title, 32)
            && std::wstring(title) == L"stand-in ready";
    };
    HWND window = nullptr;
    pump_until([&] { return ready(window = GetForegroundWindow()); });
    // Checked again because the wait may have timed out, leaving some other program's foreground
    // window in `window`.
    return ready(window) ? window : nullptr;
}

bool is_running(std::wstring const& file_name)
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return false;
    PROCESSENTRY32W entry {};
    // Process32FirstW fails unless the size is set beforehand.
    entry.dwSize = sizeof entry;
    bool found = false;
    for (BOOL more = Process32FirstW(snapshot, &entry); more && !found; more = Process32NextW(snapshot, &entry))
        found = lstrcmpiW(entry.szExeFile, file_name.c_str()) == 0;
    CloseHandle(snapshot);
    return found;
}

}
