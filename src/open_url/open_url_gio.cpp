#include "open_url/open_url.hpp"

#include "platform/linux/engine_environment.hpp"

#include <gio/gio.h>

#include <string>

namespace mipo {

std::optional<std::string> open_with_default_handler(std::string const& url)
{
    // GIO looks up the handler of the address's scheme and starts it with the address as one
    // argument of its own (no shell), or activates it over D-Bus; it does not wait for it.
    // The browser starts with the user's environment, not the one tuned for the pet's engine.
    GAppLaunchContext* context = g_app_launch_context_new();
    for (std::string_view name : engine_environment_set())
        g_app_launch_context_unsetenv(context, std::string(name).c_str());
    GError* error = nullptr;
    bool const started = g_app_info_launch_default_for_uri(url.c_str(), context, &error);
    g_object_unref(context);
    if (started)
        return std::nullopt;
    std::string reason = error ? error->message : "the default browser could not be started";
    g_clear_error(&error);
    return reason;
}

}
