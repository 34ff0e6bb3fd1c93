#include "app/commands/commands.hpp"
#include "shell/shell.hpp"

namespace mipo {

void add_event_commands(CommandTable& table, CommandContext& context)
{
    Shell& shell = context.shell;
    EventHub& events = shell.events();
    auto emit = [&shell, &events](Json const& args) {
        auto const& event = args["event"].get_ref<std::string const&>();
        if (events.is_listened(event))
            shell.send_event(event, args.value("payload", Json()));
        return Json();
    };
    table["event.emit"] = { { { "event", ArgType::String }, { "payload", ArgType::Any, true } }, emit };
    // There is one window, so an event for a target reaches the same listeners.
    table["event.emit_to"]
        = { { { "target", ArgType::String }, { "event", ArgType::String }, { "payload", ArgType::Any, true } }, emit };
    table["event.listen"] = { { { "event", ArgType::String } },
        [&events](Json const& args) { return Json(events.listen(args["event"].get<std::string>())); } };
    table["event.unlisten"] = { { { "id", ArgType::Integer } }, [&events](Json const& args) {
                                   events.unlisten(args["id"].get<uint32_t>());
                                   return Json();
                               } };
}

}
