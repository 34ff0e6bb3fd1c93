#include "app/commands/commands.hpp"
#include "shell/shell.hpp"

#include <algorithm>
#include <memory>
#include <set>

namespace mipo {

namespace {

// Event names are short words of letters, digits and - / : _, as the page's event API allows on
// every system; this keeps what a listener stores small and the names plain.
constexpr size_t max_event_name = 256;

// A page that listens without ever unlistening cannot grow the host's list past this.
constexpr size_t max_listeners = 4096;

std::string const& event_name(Json const& args)
{
    auto const& name = args["event"].get_ref<std::string const&>();
    auto allowed = [](unsigned char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '/'
            || c == ':' || c == '_';
    };
    if (name.empty() || name.size() > max_event_name || !std::ranges::all_of(name, allowed))
        throw CommandError("event names are 1 to 256 letters, digits and - / : _");
    return name;
}

}

void add_event_commands(CommandTable& table, CommandContext& context)
{
    Shell& shell = context.shell;
    EventHub& events = shell.events();
    // The ids this page listens with, to bound their number.
    auto listening = std::make_shared<std::set<uint32_t>>();

    auto emit = [&shell, &events](Json const& args) {
        auto const& event = event_name(args);
        if (events.is_listened(event)) {
            // The payload is passed on in place; without one the page receives null.
            static Json const none;
            auto payload = args.find("payload");
            shell.send_event(event, payload == args.end() ? none : *payload);
        }
        return Json();
    };
    table["event.emit"] = { { { "event", ArgType::String }, { "payload", ArgType::Any, true } }, emit };
    // There is one window, so an event for a target reaches the same listeners.
    table["event.emit_to"]
        = { { { "target", ArgType::String }, { "event", ArgType::String }, { "payload", ArgType::Any, true } }, emit };
    table["event.listen"] = { { { "event", ArgType::String } }, [&events, listening](Json const& args) {
                                 auto const& event = event_name(args);
                                 if (listening->size() >= max_listeners)
                                     throw CommandError("too many event listeners");
                                 auto id = events.listen(event);
                                 listening->insert(id);
                                 return Json(id);
                             } };
    // Unlistening an id that listens to nothing changes nothing, as unlistening twice does.
    table["event.unlisten"] = { { { "id", ArgType::Integer } }, [&events, listening](Json const& args) {
                                   if (auto id = to_id(args["id"]); id && listening->erase(*id))
                                       events.unlisten(*id);
                                   return Json();
                               } };
}

}
