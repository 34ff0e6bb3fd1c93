#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mipo {

// Platform: keeps a secret protected at rest for the current user only (DPAPI on Windows).
// protect_secret answers an opaque blob, or nothing on failure; unprotect_secret answers the
// secret, or nothing for a blob that was changed or belongs to someone else.
std::optional<std::string> protect_secret(std::string_view secret);
std::optional<std::string> unprotect_secret(std::string_view blob);

}
