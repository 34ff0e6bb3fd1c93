#include "pet_program.hpp"

#include "core/identity.hpp"
#include "platform/known_folders.hpp"
#include "shell/webview_stand_in_win32.hpp"
#include "test_windows.hpp"

#include <gtest/gtest.h>

namespace mipo::test {

namespace {

constexpr wchar_t driver_class[] = L"MipoTestDriver";
constexpr wchar_t desktop_key[] = L"Control Panel\\Desktop";
constexpr DWORD patience_ms = 15000;

// Walks the windows of one class under the parent and returns the first that belongs to the
// process, so that a window of the same class from another process is passed over.
HWND find_owned(wchar_t const* class_name, DWORD pid, HWND parent = nullptr)
{
    for (HWND window = FindWindowExW(parent, nullptr, class_name, nullptr); window;
         window = FindWindowExW(parent, window, class_name, nullptr)) {
        DWORD owner = 0;
        if (GetWindowThreadProcessId(window, &owner) && owner == pid)
            return window;
    }
    return nullptr;
}

}

PetProgram::PetProgram()
{
    WNDCLASSW window_class {};
    window_class.lpfnWndProc = &PetProgram::procedure;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = driver_class;
    // For a second object in the same process this fails, as the class exists already; the result
    // is ignored and the first registration serves both.
    RegisterClassW(&window_class);
    m_driver = CreateWindowExW(0, driver_class, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    // Until this is set, messages sent during creation find no object and go to DefWindowProcW.
    SetWindowLongPtrW(m_driver, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    auto path = built_file(MIPO_PROGRAM);
    std::wstring command_line = L"\"" + path + L"\"";
    STARTUPINFOW startup {};
    startup.cb = sizeof startup;
    if (!CreateProcessW(
            path.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &m_process))
        m_process = {};
}

PetProgram::~PetProgram()
{
    if (m_process.hProcess) {
        if (WaitForSingleObject(m_process.hProcess, 0) == WAIT_TIMEOUT) {
            TerminateProcess(m_process.hProcess, 1);
            // TerminateProcess returns before the process is gone; the wait keeps it from
            // overlapping with whatever the test process does next.
            WaitForSingleObject(m_process.hProcess, patience_ms);
        }
        CloseHandle(m_process.hProcess);
        CloseHandle(m_process.hThread);
    }
    DestroyWindow(m_driver);
}

HWND PetProgram::wait_for_window()
{
    if (!m_process.hProcess)
        return nullptr;
    // Ready once it is shown, which follows making its view.
    pump_until([&] {
        // Both handles are looked up again on each round, because the window can exist before its
        // child view does.
        m_window = find_owned(L"ZindraMipoPet", pid());
        m_view = m_window ? FindWindowExW(m_window, nullptr, stand_in_view::window_class, nullptr) : nullptr;
        return m_view && IsWindowVisible(m_window);
    });
    return m_view && IsWindowVisible(m_window) ? m_window : nullptr;
}

HWND PetProgram::tray_window() const { return find_owned(L"ZindraMipoNotifyIcon", pid()); }

std::optional<Json> PetProgram::request(std::string const& cmd, Json args)
{
    if (!m_view && !wait_for_window())
        return std::nullopt;
    int id = m_next_id++;
    std::string text = Json { { "id", id }, { "cmd", cmd }, { "args", std::move(args) } }.dump();
    COPYDATASTRUCT data { stand_in_view::request, static_cast<DWORD>(text.size()), text.data() };
    // Dropped first, so that an answer to an earlier request cannot pass for this one.
    m_answer.reset();
    // The answer arrives while this waits, as a message the program sends back.
    SendMessageTimeoutW(m_view, WM_COPYDATA, reinterpret_cast<WPARAM>(m_driver), reinterpret_cast<LPARAM>(&data),
        SMTO_NORMAL, patience_ms, nullptr);
    if (!m_answer)
        return std::nullopt;
    // Parsing without exceptions turns broken JSON into a discarded value. That, a missing id
    // (read as -1, while real ids start at 1) or another request's id all count as no answer.
    auto answer = Json::parse(*m_answer, nullptr, false);
    if (answer.is_discarded() || answer.value("id", -1) != id)
        return std::nullopt;
    return answer;
}

// ADD_FAILURE does not stop the test, so after a failure the caller goes on with a null value.
Json PetProgram::value(std::string const& cmd, Json args)
{
    auto answer = request(cmd, std::move(args));
    if (!answer) {
        ADD_FAILURE() << cmd << ": no answer";
        return {};
    }
    if (!answer->value("ok", false)) {
        ADD_FAILURE() << cmd << ": " << answer->dump();
        return {};
    }
    return answer->value("value", Json());
}

std::optional<DWORD> PetProgram::wait_for_exit()
{
    DWORD code = 0;
    if (!m_process.hProcess || !pump_until([&] { return WaitForSingleObject(m_process.hProcess, 0) == WAIT_OBJECT_0; })
        || !GetExitCodeProcess(m_process.hProcess, &code))
        return std::nullopt;
    return code;
}

LRESULT CALLBACK PetProgram::procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    auto* self = reinterpret_cast<PetProgram*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self && message == WM_COPYDATA) {
        auto const& data = *reinterpret_cast<COPYDATASTRUCT const*>(lparam);
        // The sender's data is valid only while this message is handled, so it is copied.
        std::string text(static_cast<char const*>(data.lpData), data.cbData);
        if (data.dwData == stand_in_view::answer)
            self->m_answer = std::move(text);
        else if (data.dwData == stand_in_view::script)
            self->m_scripts.push_back(std::move(text));
        return TRUE;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

std::wstring built_file(std::string path)
{
    // For example, /build/pet.exe becomes Z:/build/pet.exe.
    if (path.starts_with('/'))
        path = "Z:" + path;
    return std::wstring(path.begin(), path.end());
}

std::wstring program_data_folder() { return known_folder("appData", identity.identifier).value_or("").wstring(); }

// Keeps the earlier value, if there is one, so that the destructor can put it back; with none, it
// deletes the setting again.
SystemDpi::SystemDpi(DWORD dpi)
{
    DWORD before = 0, size = sizeof before;
    if (RegGetValueW(HKEY_CURRENT_USER, desktop_key, L"LogPixels", RRF_RT_REG_DWORD, nullptr, &before, &size)
        == ERROR_SUCCESS)
        m_before = before;
    RegSetKeyValueW(HKEY_CURRENT_USER, desktop_key, L"LogPixels", REG_DWORD, &dpi, sizeof dpi);
}

SystemDpi::~SystemDpi()
{
    if (m_before)
        RegSetKeyValueW(HKEY_CURRENT_USER, desktop_key, L"LogPixels", REG_DWORD, &*m_before, sizeof *m_before);
    else
        RegDeleteKeyValueW(HKEY_CURRENT_USER, desktop_key, L"LogPixels");
}

}
