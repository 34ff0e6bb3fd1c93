#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>

namespace mipo {

// How many set-aside copies of one damaged settings file are kept.
inline constexpr size_t kept_damaged_copies = 3;

// Sets a damaged file aside before it is overwritten: renames it, in its folder, to
// "<name>.damaged-<UTC time as YYYYMMDDTHHMMSSZ>" (with "-1", "-2", … when copies were made in the
// same second), then deletes all but the newest kept_damaged_copies copies of that file. Only
// names of exactly that form count as copies, and the copy just made is always kept, even when
// the clock went back. False when the file is there but could not be renamed; a file that is no
// longer there has nothing to keep.
bool keep_damaged_copy(std::filesystem::path const& file, std::chrono::system_clock::time_point now);

}
