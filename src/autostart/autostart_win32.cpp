/*
 * Keeps one value under the current user's Run key, holding this program's quoted path. read_entry
 * sorts what is there into four states, and both public functions decide from that:
 * autostart_enabled reports only Ours, while set_autostart writes only when the value is Absent
 * and deletes only Ours. Nothing is cached, so each call starts from the registry as it is then.
 */
#include "autostart/autostart.hpp"

#include "core/identity.hpp"
#include "platform/win32/utf16.hpp"

#include <windows.h>

#include <optional>
#include <string>

namespace mipo {

namespace {

constexpr wchar_t run_key[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
// A command line is at most 32,767 characters; a longer value is nobody's command.
constexpr DWORD value_cap = 32768 * sizeof(wchar_t);

std::wstring value_name() { return utf8_to_utf16(identity.product_name); }

// This program's own path.
std::optional<std::wstring> own_path()
{
    std::wstring path(MAX_PATH, L'\0');
    // A path that does not fit is cut off and the returned length equals the buffer size, so only
    // a strictly smaller length means a whole path; otherwise the buffer doubles, from 260 to 520
    // and so on.
    while (path.size() <= 32768) {
        DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return std::nullopt;
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
    return std::nullopt;
}

std::wstring quoted(std::wstring const& path) { return L"\"" + path + L"\""; }

// Windows paths are compared without regard to letter case.
bool same_path(std::wstring const& a, std::wstring const& b)
{
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE)
        == CSTR_EQUAL;
}

enum class Entry {
    Absent,
    Ours,
    Foreign, // a value of that name that names another program, or is no text at all
    // The value or this program's own path could not be read, so ownership is unknown.
    Unreadable,
};

Entry read_entry()
{
    auto name = value_name();
    DWORD size = 0;
    LSTATUS status = RegGetValueW(HKEY_CURRENT_USER, run_key, name.c_str(), RRF_RT_ANY, nullptr, nullptr, &size);
    if (status == ERROR_FILE_NOT_FOUND)
        return Entry::Absent;
    if (status != ERROR_SUCCESS)
        return Entry::Unreadable;
    if (size > value_cap)
        return Entry::Foreign;
    // The extra unit leaves room for a terminator and rounds an odd byte count up: 7 bytes give 4
    // units, which hold 8.
    std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
    size = static_cast<DWORD>(value.size() * sizeof(wchar_t));
    DWORD type = 0;
    status = RegGetValueW(HKEY_CURRENT_USER, run_key, name.c_str(), RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND,
        &type, value.data(), &size);
    if (status == ERROR_UNSUPPORTED_TYPE)
        return Entry::Foreign;
    if (status != ERROR_SUCCESS)
        return Entry::Unreadable;
    // A terminator left in the string would count in its length and make both comparisons fail.
    value.resize(wcsnlen(value.c_str(), value.size()));
    auto own = own_path();
    if (!own)
        return Entry::Unreadable;
    // The program writes its path quoted; the same path without quotes names it as well.
    return same_path(value, quoted(*own)) || same_path(value, *own) ? Entry::Ours : Entry::Foreign;
}

bool write_entry()
{
    auto path = own_path();
    if (!path)
        return false;
    auto command = quoted(*path);
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, run_key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr)
        != ERROR_SUCCESS)
        return false;
    auto name = value_name();
    // The size is in bytes and includes the terminator: a 10-character path is 12 with quotes, so
    // 26 bytes.
    LSTATUS status = RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<BYTE const*>(command.c_str()),
        static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

}

bool autostart_enabled() { return read_entry() == Entry::Ours; }

bool set_autostart(bool on)
{
    switch (read_entry()) {
    case Entry::Absent:
        return !on || write_entry();
    case Entry::Ours:
        return on || RegDeleteKeyValueW(HKEY_CURRENT_USER, run_key, value_name().c_str()) == ERROR_SUCCESS;
    // Refused for on and off alike, so a value that may be another program's survives.
    case Entry::Foreign:
    case Entry::Unreadable:
        return false;
    }
    return false;
}

}
