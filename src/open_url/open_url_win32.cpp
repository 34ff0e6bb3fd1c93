// Opening a web address in the user's browser on Windows.
#include "open_url/open_url.hpp"

#include "open_url/external_url.hpp"
#include "platform/win32/system_message.hpp"
#include "platform/win32/utf16.hpp"

#include <windows.h>

#include <shellapi.h>

namespace mipo {

namespace {

// ShellExecuteW answers its failures with the old shell codes; most of them are Windows error
// codes already, the others are turned into the nearest one.
DWORD error_of_shell_code(INT_PTR code)
{
    switch (code) {
    case 0:
        return ERROR_OUTOFMEMORY;
    case SE_ERR_ASSOCINCOMPLETE:
    case SE_ERR_NOASSOC:
        return ERROR_NO_ASSOCIATION;
    case SE_ERR_DDETIMEOUT:
    case SE_ERR_DDEFAIL:
    case SE_ERR_DDEBUSY:
        return ERROR_DDE_FAIL;
    case SE_ERR_SHARE:
        return ERROR_SHARING_VIOLATION;
    case SE_ERR_DLLNOTFOUND:
        return ERROR_DLL_NOT_FOUND;
    default:
        return static_cast<DWORD>(code);
    }
}

}

std::optional<std::string> open_with_default_handler(std::string const& url)
{
    // ShellExecuteW starts whatever handler the system has for its argument, programs included,
    // so nothing but a checked web address is ever handed to it.
    auto address = checked_external_url(url);
    if (!address)
        return "only http and https addresses are opened";
    auto file = utf8_to_utf16(*address);
    SetLastError(ERROR_SUCCESS);
    auto result
        = reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", file.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (result > 32)
        return std::nullopt;
    // The thread's last error, where the shell set one, is more precise than the returned code.
    DWORD error = GetLastError();
    return system_message(error != ERROR_SUCCESS ? error : error_of_shell_code(result));
}

}
