#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mipo {

// The address open_external_url hands to the user's browser: double quotes removed, and only an
// absolute http or https address (scheme in any letter case) with a host. Anything else is
// refused, so no file, script or other handler is ever opened.
std::optional<std::string> checked_external_url(std::string_view url);

}
