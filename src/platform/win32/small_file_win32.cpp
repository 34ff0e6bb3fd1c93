#include "platform/small_file.hpp"
#include "platform/win32/utf16.hpp"

#include <windows.h>

#include <algorithm>
#include <string>

namespace mipo {

namespace {

SmallFile refused(std::string error) { return { std::nullopt, std::move(error) }; }

std::string open_error(DWORD error)
{
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? "no such file" : "cannot read the file";
}

// Closes the handle on every way out.
struct FileHandle {
    HANDLE handle;
    ~FileHandle()
    {
        if (handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
    }
};

}

SmallFile read_small_regular_file(std::string const& path, size_t cap)
{
    auto wide = utf8_to_utf16(path);
    // A look at the path first spares opening a device ("\\.\COM1", a pipe), which may do
    // something by itself. It decides nothing: the path may be swapped after it.
    DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return refused(open_error(GetLastError()));
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE))
        return refused("not a regular file");
    // The handle is what is checked, so the file read is the file checked. Others may go on
    // reading, writing and replacing it meanwhile, as the store's own saving does.
    FileHandle file { CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr) };
    if (file.handle == INVALID_HANDLE_VALUE)
        return refused(open_error(GetLastError()));
    if (GetFileType(file.handle) != FILE_TYPE_DISK)
        return refused("not a regular file");
    LARGE_INTEGER size {};
    if (!GetFileSizeEx(file.handle, &size))
        return refused("cannot read the file");
    if (size.QuadPart < 0 || static_cast<uint64_t>(size.QuadPart) > cap)
        return refused("the file is larger than " + std::to_string(cap) + " bytes");

    // The file may grow while it is read, so the reading stops one byte past the cap.
    std::vector<uint8_t> bytes(static_cast<size_t>(size.QuadPart) + 1);
    size_t length = 0;
    for (;;) {
        if (length == bytes.size()) {
            if (length > cap)
                return refused("the file is larger than " + std::to_string(cap) + " bytes");
            bytes.resize(std::min(cap + 1, length * 2));
        }
        DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size() - length, MAXDWORD));
        DWORD got = 0;
        if (!ReadFile(file.handle, bytes.data() + length, want, &got, nullptr))
            return refused("cannot read the file");
        if (got == 0)
            break;
        length += got;
    }
    bytes.resize(length);
    return { std::move(bytes), {} };
}

}
