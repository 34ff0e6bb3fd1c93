#pragma once

#include "core/command.hpp"

#include <string>
#include <string_view>

namespace mipo {

// Turns one request text from the UI into one answer text. A request names an operation that
// must be on the access list and have a command behind it; its arguments are checked before the
// command runs. Nothing in a request is ever evaluated: the answer is plain JSON.
class Bridge {
public:
    explicit Bridge(CommandTable commands)
        : m_commands(std::move(commands))
    {
    }

    std::string handle(std::string_view request) const;

private:
    CommandTable m_commands;
};

// The text a host uses to hand an event to the UI. The payload travels as JSON with every
// non-ASCII character escaped, so no string in it can end the call and run as script.
std::string script_for_event(std::string_view event, Json const& payload);

}
