#pragma once

#include <optional>
#include <string>

namespace mipo {

// Platform: hands a checked web address to the user's default handler as one argument, without
// any shell or command interpreter, and does not wait for it. Answers the system's description
// of the failure, or nothing on success.
std::optional<std::string> open_with_default_handler(std::string const& url);

}
