#include "platform/small_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

namespace mipo {

namespace {

SmallFile refused(std::string error) { return { std::nullopt, std::move(error) }; }

// Closes the descriptor on every way out.
struct Descriptor {
    int fd;
    ~Descriptor()
    {
        if (fd >= 0)
            close(fd);
    }
};

}

SmallFile read_small_regular_file(std::string const& path, size_t cap)
{
    // A look at the path first spares opening a device, which for some (a serial port, a tape)
    // does something by itself. It decides nothing: the path may be swapped after it.
    struct stat info { };
    if (stat(path.c_str(), &info) != 0)
        return refused(errno == ENOENT ? "no such file" : "cannot read the file");
    if (!S_ISREG(info.st_mode))
        return refused("not a regular file");
    // Opening never waits (a pipe without a writer would), and the descriptor is what is
    // checked, so the file read is the file checked.
    Descriptor file { open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY) };
    if (file.fd < 0)
        return refused(errno == ENOENT ? "no such file" : "cannot read the file");
    if (fstat(file.fd, &info) != 0)
        return refused("cannot read the file");
    if (!S_ISREG(info.st_mode))
        return refused("not a regular file");
    if (info.st_size < 0 || static_cast<uint64_t>(info.st_size) > cap)
        return refused("the file is larger than " + std::to_string(cap) + " bytes");

    // The file may grow while it is read, so the reading stops one byte past the cap.
    std::vector<uint8_t> bytes(static_cast<size_t>(info.st_size) + 1);
    size_t length = 0;
    for (;;) {
        if (length == bytes.size()) {
            if (length > cap)
                return refused("the file is larger than " + std::to_string(cap) + " bytes");
            bytes.resize(std::min(cap + 1, length * 2));
        }
        ssize_t got = read(file.fd, bytes.data() + length, bytes.size() - length);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return refused("cannot read the file");
        if (got == 0)
            break;
        length += static_cast<size_t>(got);
    }
    bytes.resize(length);
    return { std::move(bytes), {} };
}

}
