#pragma once

#include "platform/linux/wrapping_key.hpp"

#include <filesystem>
#include <optional>

namespace mipo {

// The wrapping key in an owner-only file of the application's data folder, for a desktop without
// a secret store.

// The key of the folder's key file; nothing when there is none or it is unusable: not a regular
// file, not this user's, or not exactly WrappingKey::size bytes long.
std::optional<WrappingKey> read_key_file(std::filesystem::path const& folder);

// The same, but a folder without a key file gets a new one first. Two copies of the program
// starting at once agree on one key: the file appears whole in one step and never replaces
// another, and the copy that comes second reads the first one's. An unusable file is never
// overwritten; it gives nothing.
std::optional<WrappingKey> read_or_create_key_file(std::filesystem::path const& folder);

}
