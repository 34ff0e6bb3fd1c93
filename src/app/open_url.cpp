/*
 * Opens a checked address in the default handler and raises the companion browser only afterwards;
 * a refused address or failed hand-over throws CommandError first.
 */
#include "app/open_url.hpp"

#include "app/command.hpp"
#include "app/external_url.hpp"
#include "browser_focus/browser_focus.hpp"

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
