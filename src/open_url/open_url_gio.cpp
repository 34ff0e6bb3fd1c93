#include "open_url/open_url.hpp"

#include <gio/gio.h>

namespace mipo {

std::optional<std::string> open_with_default_handler(std::string const& url)
{
    // GIO looks up the handler of the address's scheme and starts it with the address as one
    // argument of its own (no shell), or activates it over D-Bus; it does not wait for it.
    GError* error = nullptr;
    if (g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error))
        return std::nullopt;
    std::string reason = error ? error->message : "the default browser could not be started";
    g_clear_error(&error);
    return reason;
}

}
