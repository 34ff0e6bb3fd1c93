#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace mipo {

// A new file beside the one it is meant to become, already on the disk.
struct TempFile {
    std::filesystem::path path;
    std::optional<std::string> error;
};

// Writes the bytes to a new owner-only file in the target's folder, named after the target
// (temp_name_prefix) with a random tail, and flushes it to the disk. On failure no file is left
// and the path is empty.
TempFile write_temp_beside(std::filesystem::path const& target, std::span<uint8_t const> bytes);

// Removes the target's leftovers of writers that are gone (older than stale_temp_age).
void remove_stale_temps(std::filesystem::path const& target);

// Flushes the folder's list of names, so that a file renamed or linked into it stays there
// after a crash.
void sync_folder(std::filesystem::path const& folder);

// The folder a path's file lives in; the current folder for a bare name.
std::filesystem::path folder_of(std::filesystem::path const& path);

}
