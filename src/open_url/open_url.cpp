/*
 * Checks the address, launches it and then focuses a browser, where a CommandError from either of
 * the first two steps skips the rest.
 */
#include "open_url/open_url.hpp"

#include "browser_focus/browser_focus.hpp"
#include "core/command.hpp"
#include "open_url/external_url.hpp"

namespace mipo {

void open_external_url(std::string_view url)
{
    auto address = checked_external_url(url);
    if (!address)
        throw CommandError("only http and https addresses are opened");
    if (auto failure = open_with_default_handler(*address))
        throw CommandError(*failure);
    focus_companion_browser();
}

}
