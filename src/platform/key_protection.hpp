#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace mipo {

// Where a system without a per-user data protection of its own keeps the key that wraps
// secrets: the system's secret store names it by the application's identifier; without one it
// lives in an owner-only file in the application's data folder. Windows needs neither.
struct KeyVault {
    std::filesystem::path folder;
    std::string identifier;
};

// Platform: keeps a secret protected at rest for the current user only (DPAPI on Windows).
// protect_secret answers an opaque blob, or nothing on failure; unprotect_secret answers the
// secret, or nothing for a blob that was changed or belongs to someone else.
std::optional<std::string> protect_secret(std::string_view secret, KeyVault const& vault);
std::optional<std::string> unprotect_secret(std::string_view blob, KeyVault const& vault);

// Whether the bytes carry the mark that protect_secret puts on its blobs on this system, so a
// protected secret is told apart from a plain one without unprotecting it. A changed blob may
// still carry the mark; unprotect_secret is what tells whether it is whole.
bool is_protected_blob(std::string_view blob);

}
