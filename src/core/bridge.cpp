#include "core/bridge.hpp"

#include "core/access_list.hpp"
#include "core/bounded_json.hpp"

#include <exception>

namespace mipo {

namespace {

std::string answer_error(Json const& id, std::string const& error)
{
    return Json { { "id", id }, { "ok", false }, { "error", error } }.dump(
        -1, ' ', true, Json::error_handler_t::replace);
}

std::string answer_value(Json const& id, Json const& value)
{
    return Json { { "id", id }, { "ok", true }, { "value", value } }.dump(
        -1, ' ', true, Json::error_handler_t::replace);
}

// The member by name, read in place: a request's members are never copied, as a copy recurses
// through the whole value.
Json const* member(Json const& message, char const* name)
{
    auto it = message.find(name);
    return it == message.end() ? nullptr : &*it;
}

}

std::string Bridge::handle(std::string_view request) const
{
    // Nothing may leave: the caller is the system's callback for the page's message.
    try {
        if (request.size() > max_request_bytes)
            return answer_error(nullptr, "request larger than " + std::to_string(max_request_bytes) + " bytes");
        return handle_parsed(parse_bounded(request));
    } catch (std::exception const& error) {
        return answer_error(nullptr, std::string("request failed: ") + error.what());
    } catch (...) {
        return answer_error(nullptr, "request failed");
    }
}

std::string Bridge::handle_parsed(BoundedJson const& parsed) const
{
    Json const& message = parsed.value;
    bool is_object = !message.is_discarded() && message.is_object();
    Json const* id = is_object ? member(message, "id") : nullptr;
    Json answer_id = id && id->is_number_integer() ? *id : Json();
    if (parsed.too_deep)
        return answer_error(answer_id, "request nested more than " + std::to_string(max_depth) + " levels deep");
    if (parsed.too_many_members)
        return answer_error(answer_id,
            "an object in the request has more than " + std::to_string(JsonBounds::max_members) + " members");
    if (!is_object)
        return answer_error(nullptr, "malformed request");
    if (!id || !id->is_number_integer())
        return answer_error(nullptr, "request without a numeric id");
    Json const* cmd = member(message, "cmd");
    if (!cmd || !cmd->is_string())
        return answer_error(*id, "request without a command name");
    auto const& name = cmd->get_ref<std::string const&>();
    if (!is_allowed(name))
        return answer_error(*id, "operation '" + name + "' is not allowed");
    auto command = m_commands.find(name);
    if (command == m_commands.end())
        return answer_error(*id, "operation '" + name + "' is not available");

    static Json const no_args = Json::object();
    Json const* args = member(message, "args");
    if (!args)
        args = &no_args;
    if (!args->is_object())
        return answer_error(*id, "arguments must be an object");
    if (auto error = check_args(command->second.args, *args); !error.empty())
        return answer_error(*id, name + ": " + error);
    try {
        return answer_value(*id, command->second.run(*args));
    } catch (CommandError const& error) {
        return answer_error(*id, error.what());
    } catch (std::exception const& error) {
        // A failure the command did not word for the page: a type error reading an argument,
        // memory running out, a system call failing. The request fails; the program goes on.
        return answer_error(*id, name + ": " + error.what());
    } catch (...) {
        return answer_error(*id, name + ": an unknown failure");
    }
}

std::string script_for_event(std::string_view event, Json const& payload)
{
    Json message { { "event", event }, { "payload", payload } };
    std::string literal = message.dump(-1, ' ', true, Json::error_handler_t::replace);
    // With every non-ASCII character escaped, <, > and & can stand only inside strings, where
    // their escapes mean the same; escaped, no "</script>" or "<!--" is left in the text.
    std::string script = "window.__mipoHostEvent&&window.__mipoHostEvent(";
    script.reserve(script.size() + literal.size() + 2);
    for (char c : literal) {
        switch (c) {
        case '<':
            script += "\\u003c";
            break;
        case '>':
            script += "\\u003e";
            break;
        case '&':
            script += "\\u0026";
            break;
        default:
            script += c;
        }
    }
    return script + ");";
}

}
