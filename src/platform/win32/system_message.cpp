/*
 * Asks Windows for the text of an error code, trims its line end and converts it to UTF-8.
 */
#include "platform/win32/system_message.hpp"

#include "platform/win32/utf16.hpp"

#include <windows.h>

namespace mipo {

std::string system_message(uint32_t error_code)
{
    wchar_t* buffer = nullptr;
    DWORD length
        = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
            nullptr, error_code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    // On failure the buffer stays null and the length zero, which leads to the numbered fallback
    // below.
    std::wstring text(buffer ? buffer : L"", length);
    LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' '))
        text.pop_back();
    if (text.empty())
        return "error " + std::to_string(error_code);
    return utf16_to_utf8(text);
}

}
