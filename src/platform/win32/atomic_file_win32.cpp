// Files are owner-only on Windows without any work here: the application's folders lie in the
// user's profile (%APPDATA%), whose access list grants the user, the system and administrators
// alone, and new files and folders inherit it.
#include "platform/atomic_file.hpp"
#include "platform/replacement_temp.hpp"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string_view>
#include <system_error>
#include <utility>

namespace mipo {

namespace fs = std::filesystem;

namespace {

// Windows counts file times in 100-nanosecond steps.
constexpr uint64_t file_time_steps_per_second = 10'000'000;
// The most one write call is asked to take.
constexpr DWORD max_write_bytes = DWORD(1) << 30;
// Tries at a free temporary name: a clash of random tails is already most unlikely.
constexpr int name_tries = 8;

class Handle {
public:
    explicit Handle(HANDLE handle)
        : m_handle(handle)
    {
    }
    ~Handle()
    {
        if (valid())
            CloseHandle(m_handle);
    }
    Handle(Handle const&) = delete;
    Handle& operator=(Handle const&) = delete;

    HANDLE get() const { return m_handle; }
    bool valid() const { return m_handle != INVALID_HANDLE_VALUE; }
    // Closes now, so that the file can be renamed.
    bool close() { return CloseHandle(std::exchange(m_handle, INVALID_HANDLE_VALUE)) != 0; }

private:
    HANDLE m_handle;
};

uint64_t steps(FILETIME time) { return (uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime; }

fs::path folder_of(fs::path const& path)
{
    fs::path folder = path.parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

void remove_stale_temps(fs::path const& target)
{
    fs::path const folder = folder_of(target);
    std::wstring const prefix = temp_name_prefix(target).native();
    WIN32_FIND_DATAW found {};
    HANDLE search = FindFirstFileExW(
        (folder / (prefix + L"*")).c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE)
        return;
    FILETIME now_time {};
    GetSystemTimeAsFileTime(&now_time);
    uint64_t const now = steps(now_time);
    uint64_t const stale = uint64_t(stale_temp_age.count()) * file_time_steps_per_second;
    do {
        // The pattern also matches short 8.3 names, so the long name is checked again.
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            || !std::wstring_view(found.cFileName).starts_with(prefix))
            continue;
        uint64_t const written = steps(found.ftLastWriteTime);
        if (now > written && now - written > stale)
            DeleteFileW((folder / found.cFileName).c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

std::wstring random_tail()
{
    std::random_device random;
    wchar_t tail[17];
    std::swprintf(tail, std::size(tail), L"%08x%08x", unsigned(random()), unsigned(random()));
    return tail;
}

bool write_all(HANDLE file, std::span<uint8_t const> bytes)
{
    while (!bytes.empty()) {
        DWORD written = 0;
        DWORD const chunk = DWORD(std::min<size_t>(bytes.size(), max_write_bytes));
        if (!WriteFile(file, bytes.data(), chunk, &written, nullptr) || written == 0)
            return false;
        bytes = bytes.subspan(written);
    }
    return true;
}

}

std::optional<std::string> make_private_folder(fs::path const& folder)
{
    if (folder.empty())
        return "no folder named";
    std::error_code error;
    fs::create_directories(folder, error);
    if (error)
        return "cannot create the folder";
    if (!fs::is_directory(folder, error))
        return "a file stands where the folder should be";
    return std::nullopt;
}

std::optional<std::string> replace_file(fs::path const& path, std::span<uint8_t const> bytes)
{
    if (!path.has_filename())
        return "no file named";
    remove_stale_temps(path);
    fs::path temp;
    HANDLE created = INVALID_HANDLE_VALUE;
    for (int tries = 0; tries < name_tries && created == INVALID_HANDLE_VALUE; ++tries) {
        temp = folder_of(path) / (temp_name_prefix(path).native() + random_tail());
        // CREATE_NEW never opens a file that is already there, so the file is never anyone
        // else's; no sharing while it is written.
        created = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (created == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    Handle file { created };
    if (!file.valid())
        return "cannot create a file in the folder";
    bool const written = write_all(file.get(), bytes);
    bool const flushed = written && FlushFileBuffers(file.get());
    if (!file.close() || !flushed) {
        DeleteFileW(temp.c_str());
        return written ? "cannot flush the file to the disk" : "cannot write the file";
    }
    // Write-through: the rename is on the disk when the call returns.
    if (!MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileW(temp.c_str());
        return "cannot replace the file";
    }
    return std::nullopt;
}

}
