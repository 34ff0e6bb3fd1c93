#include "platform/linux/temp_file_posix.hpp"
#include "platform/linux/descriptor.hpp"
#include "platform/replacement_temp.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string_view>

namespace mipo {

namespace fs = std::filesystem;

namespace {

// The most one write call is asked to take; the kernel takes less than 2 GiB at a time anyway.
constexpr size_t max_write_bytes = size_t(1) << 30;

bool write_all(int fd, std::span<uint8_t const> bytes)
{
    while (!bytes.empty()) {
        ssize_t written = write(fd, bytes.data(), std::min(bytes.size(), max_write_bytes));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes = bytes.subspan(static_cast<size_t>(written));
    }
    return true;
}

bool flush(int fd)
{
    int result;
    do
        result = fsync(fd);
    while (result != 0 && errno == EINTR);
    return result == 0;
}

TempFile failed(std::string error) { return { {}, std::move(error) }; }

}

fs::path folder_of(fs::path const& path)
{
    fs::path folder = path.parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

TempFile write_temp_beside(fs::path const& target, std::span<uint8_t const> bytes)
{
    std::string name = (folder_of(target) / temp_name_prefix(target)).native() + "XXXXXX";
    // mkostemp creates the file exclusively, so it is never someone else's.
    Descriptor file { mkostemp(name.data(), O_CLOEXEC) };
    if (!file.valid())
        return failed("cannot create a file in the folder");
    // The file was created with the umask applied, which may have taken away the owner's write
    // bit or left group bits set; the mode is set outright.
    bool written = fchmod(file.get(), S_IRUSR | S_IWUSR) == 0 && write_all(file.get(), bytes);
    if (!written) {
        unlink(name.c_str());
        return failed("cannot write the file");
    }
    bool flushed = flush(file.get());
    // A failed close can be the first report of a failed write (on network file systems).
    if (!file.close() || !flushed) {
        unlink(name.c_str());
        return failed("cannot flush the file to the disk");
    }
    return { fs::path(std::move(name)), std::nullopt };
}

void remove_stale_temps(fs::path const& target)
{
    fs::path folder = folder_of(target);
    std::string const prefix = temp_name_prefix(target).native();
    DIR* listing = opendir(folder.c_str());
    if (!listing)
        return;
    time_t const now = time(nullptr);
    int const folder_fd = dirfd(listing);
    while (dirent* entry = readdir(listing)) {
        std::string_view name = entry->d_name;
        if (!name.starts_with(prefix))
            continue;
        // Only regular files of this user are leftovers of ours; a future time stamp (a clock
        // set back) counts as young.
        struct stat info { };
        if (fstatat(folder_fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)
            || info.st_uid != geteuid())
            continue;
        if (now > info.st_mtime && now - info.st_mtime > stale_temp_age.count())
            unlinkat(folder_fd, entry->d_name, 0);
    }
    closedir(listing);
}

void sync_folder(fs::path const& folder)
{
    Descriptor listing { open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) };
    // Some file systems cannot flush a folder (EINVAL); the file itself is on the disk already,
    // and the rename has happened, so there is nothing left to undo.
    if (listing.valid())
        flush(listing.get());
}

}
