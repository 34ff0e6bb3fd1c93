#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace mipo {

// Platform: files that a program killed at any moment never leaves half written.

// Creates the folder and its missing parents; the folders it creates are owner-only. An existing
// folder is left as it is. Answers why it failed, or nothing.
std::optional<std::string> make_private_folder(std::filesystem::path const& folder);

// Replaces the file's content as one step: the bytes go to a new owner-only file in the same
// folder (named after the file, with ".tmp-" and a random tail), are flushed to the disk, and
// the new file is renamed over the old one. Whoever opens the path sees the old content or the
// new, whenever the program stops. A failure leaves the old file as it was and no new file
// behind; it answers why, or nothing on success.
std::optional<std::string> replace_file(std::filesystem::path const& path, std::span<uint8_t const> bytes);

}
