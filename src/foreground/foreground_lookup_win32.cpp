// Which application is in front on Windows: the foreground window's process, its executable's
// path, and that executable's shell icon.
#include "foreground/foreground_lookup.hpp"

#include "platform/win32/com_scope.hpp"
#include "platform/win32/icon_png.hpp"
#include "platform/win32/utf16.hpp"

#include <windows.h>

#include <shellapi.h>

namespace mipo {

namespace {

constexpr DWORD path_buffer_units = 512;

// The executable's full path in the Win32 form. Only limited query rights are asked for, which
// most processes grant; the handle is closed before returning, whatever happened.
std::optional<std::wstring> executable_path_of(DWORD pid)
{
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process)
        return std::nullopt;
    wchar_t buffer[path_buffer_units] = {};
    DWORD length = path_buffer_units;
    BOOL found = QueryFullProcessImageNameW(process, 0, buffer, &length);
    CloseHandle(process);
    if (!found)
        return std::nullopt;
    return std::wstring(buffer, length);
}

}

std::optional<ForegroundProcess> find_foreground_process()
{
    HWND window = GetForegroundWindow();
    if (!window)
        return std::nullopt;
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    // The pet's own window (or any other of this process) in front is nothing to show.
    if (pid == 0 || pid == GetCurrentProcessId())
        return std::nullopt;
    auto path = executable_path_of(pid);
    if (!path)
        return std::nullopt;
    return ForegroundProcess { reinterpret_cast<uint64_t>(window), pid, utf16_to_utf8(*path) };
}

std::optional<std::string> extract_icon(ForegroundProcess const& process)
{
    // The path is asked for again in its UTF-16 form: the UTF-8 one may have lost unpaired
    // surrogates of the file name.
    auto path = executable_path_of(process.pid);
    if (!path)
        return std::nullopt;
    // Both the shell's icon lookup and the PNG encoder need COM.
    ComScope com;
    if (!com.usable())
        return std::nullopt;
    SHFILEINFOW info {};
    if (!SHGetFileInfoW(path->c_str(), 0, &info, sizeof info, SHGFI_ICON) || !info.hIcon)
        return std::nullopt;
    auto png = icon_to_png_base64(info.hIcon);
    DestroyIcon(info.hIcon);
    return png;
}

}
