/*
 * Creates owner-only folders and replaces files through a temporary file and a rename. Both
 * functions answer an error text on failure and nothing on success.
 */
#include "platform/atomic_file.hpp"
#include "platform/linux/temp_file_posix.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace mipo {

namespace fs = std::filesystem;

namespace {

bool is_folder(fs::path const& path)
{
    struct stat info { };
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}

std::optional<std::string> make_private_folder(fs::path const& folder)
{
    if (folder.empty())
        return "no folder named";
    // Returning here leaves the mode of an existing folder untouched.
    if (is_folder(folder))
        return std::nullopt;
    fs::path prefix;
    for (auto const& part : folder) {
        prefix /= part;
        // A trailing slash yields an empty last part, which names no further folder.
        if (part.empty())
            continue;
        // Creating first and reading errno afterwards leaves no gap between a check and the
        // creation; existing parents simply answer EEXIST.
        if (mkdir(prefix.c_str(), S_IRWXU) == 0) {
            // mkdir applies the umask, which may take the owner's own bits away.
            if (chmod(prefix.c_str(), S_IRWXU) != 0)
                return "cannot make the folder owner-only";
            continue;
        }
        // A second copy of the program may have made it a moment ago; that is as good.
        if (errno != EEXIST)
            return "cannot create the folder";
        if (!is_folder(prefix))
            return "a file stands where the folder should be";
    }
    return std::nullopt;
}

std::optional<std::string> replace_file(fs::path const& path, std::span<uint8_t const> bytes)
{
    if (!path.has_filename())
        return "no file named";
    remove_stale_temps(path);
    TempFile temp = write_temp_beside(path, bytes);
    if (temp.error)
        return temp.error;
    if (rename(temp.path.c_str(), path.c_str()) != 0) {
        unlink(temp.path.c_str());
        return "cannot replace the file";
    }
    // The rename changes the folder's entries, so the folder is synced after it; by now the new
    // content is already in place.
    sync_folder(folder_of(path));
    return std::nullopt;
}

}
