#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mipo {

// Platform: hands a checked web address to the user's default handler as one argument, without
// any shell or command interpreter, and does not wait for it. Answers the system's description
// of the failure, or nothing on success.
std::optional<std::string> open_with_default_handler(std::string const& url);

// open_external_url: opens an http or https address (double quotes removed) in the user's
// browser, then brings a browser window that already shows the companion site to the front.
// Throws CommandError for any other address, and with the system's words when the browser
// cannot be started; then no window is brought forward.
void open_external_url(std::string_view url);

}
