#include "core/bridge.hpp"

#include "core/access_list.hpp"

namespace mipo {

namespace {

std::string answer_error(Json const& id, std::string const& error)
{
    return Json { { "id", id }, { "ok", false }, { "error", error } }.dump(-1, ' ', true);
}

std::string answer_value(Json const& id, Json const& value)
{
    return Json { { "id", id }, { "ok", true }, { "value", value } }.dump(
        -1, ' ', true, Json::error_handler_t::replace);
}

}

std::string Bridge::handle(std::string_view request) const
{
    Json message = Json::parse(request, nullptr, false);
    if (message.is_discarded() || !message.is_object())
        return answer_error(nullptr, "malformed request");
    Json id = message.value("id", Json());
    if (!id.is_number_integer())
        return answer_error(nullptr, "request without a numeric id");
    auto cmd = message.find("cmd");
    if (cmd == message.end() || !cmd->is_string())
        return answer_error(id, "request without a command name");
    auto const& name = cmd->get_ref<std::string const&>();
    if (!is_allowed(name))
        return answer_error(id, "operation '" + name + "' is not allowed");
    auto command = m_commands.find(name);
    if (command == m_commands.end())
        return answer_error(id, "operation '" + name + "' is not available");

    Json args = message.value("args", Json::object());
    if (!args.is_object())
        return answer_error(id, "arguments must be an object");
    if (auto error = check_args(command->second.args, args); !error.empty())
        return answer_error(id, name + ": " + error);
    try {
        return answer_value(id, command->second.run(args));
    } catch (CommandError const& error) {
        return answer_error(id, error.what());
    } catch (Json::exception const& error) {
        return answer_error(id, name + ": " + error.what());
    }
}

std::string script_for_event(std::string_view event, Json const& payload)
{
    Json message { { "event", event }, { "payload", payload } };
    return "window.__mipoHostEvent&&window.__mipoHostEvent("
        + message.dump(-1, ' ', true, Json::error_handler_t::replace) + ");";
}

}
