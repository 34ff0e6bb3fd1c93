/*
 * Loads the wrapping key from one fixed file name in a folder and, on request, creates that file
 * when it is missing. Both public functions go through read_key, whose three-way result separates
 * a missing file, the one case that leads to creation, from a file that is there but unusable.
 * Creation writes a random key to a temporary file and links it under the final name. Failures
 * come back as an empty optional without a reason.
 */
#include "platform/linux/wrapping_key_file.hpp"
#include "platform/atomic_file.hpp"
#include "platform/linux/descriptor.hpp"
#include "platform/linux/temp_file_posix.hpp"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace mipo {

namespace fs = std::filesystem;

namespace {

constexpr char key_file_name[] = "zindra-mipo.key";

enum class Found { key, none, unusable };

struct KeyFile {
    Found found;
    std::optional<WrappingKey> key;
};

KeyFile read_key(fs::path const& path)
{
    // A link in the key file's place is not followed: it would let the key come from elsewhere.
    Descriptor file { open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK) };
    // Any error but ENOENT, such as ELOOP for a link, counts as unusable, so no new key is made.
    if (!file.valid())
        return { errno == ENOENT ? Found::none : Found::unusable, std::nullopt };
    struct stat info { };
    // Asked of the open descriptor and not of the path, so the answers belong to the very file
    // read below.
    if (fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid()
        || info.st_size != static_cast<off_t>(WrappingKey::size))
        return { Found::unusable, std::nullopt };

    std::array<unsigned char, WrappingKey::size> bytes {};
    size_t length = 0;
    while (length < bytes.size()) {
        ssize_t got = read(file.get(), bytes.data() + length, bytes.size() - length);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        length += static_cast<size_t>(got);
    }
    auto key = length == bytes.size() ? WrappingKey::copy_of(bytes) : std::nullopt;
    // The stack copy is wiped whether or not a key was made from it.
    sodium_memzero(bytes.data(), bytes.size());
    return { key ? Found::key : Found::unusable, std::move(key) };
}

}

std::optional<WrappingKey> read_key_file(fs::path const& folder)
{
    if (folder.empty())
        return std::nullopt;
    return read_key(folder / key_file_name).key;
}

std::optional<WrappingKey> read_or_create_key_file(fs::path const& folder)
{
    if (folder.empty())
        return std::nullopt;
    fs::path const path = folder / key_file_name;
    KeyFile existing = read_key(path);
    if (existing.found != Found::none)
        return std::move(existing.key);

    if (make_private_folder(folder))
        return std::nullopt;
    remove_stale_temps(path);
    auto key = WrappingKey::random();
    if (!key)
        return std::nullopt;
    TempFile temp = write_temp_beside(path, key->bytes());
    if (temp.error)
        return std::nullopt;
    // Linking the finished file under the key file's name is the exclusive step: it fails when
    // another copy of the program got there first, and then that copy's key is the one.
    int linked = link(temp.path.c_str(), path.c_str());
    // Saved first, because unlink may overwrite errno.
    int const link_error = errno;
    unlink(temp.path.c_str());
    if (linked == 0) {
        sync_folder(folder);
        return key;
    }
    if (link_error == EEXIST)
        return read_key(path).key;
    return std::nullopt;
}

}
