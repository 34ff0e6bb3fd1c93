#pragma once

#include "core/bounded_json.hpp"
#include "core/command.hpp"

#include <cstddef>
#include <string>
#include <string_view>

namespace mipo {

// Turns one request text from the UI into one answer text. A request names an operation that
// must be on the access list and have a command behind it; its arguments are checked before the
// command runs. Nothing in a request is ever evaluated: the answer is plain JSON, and whatever a
// command throws becomes an error answer, so no exception leaves handle().
class Bridge {
public:
    // The largest request text taken. The largest requests the page sends carry pixels as arrays
    // of numbers: a 256 x 256 RGBA icon written with three digits a byte is 1,048,576 bytes of
    // numbers and commas; this leaves room for twice that, or an encoded image file of half a
    // megabyte.
    static constexpr size_t max_request_bytes = 2 * 1024 * 1024;
    // How deep arrays and objects may nest in a request, the request object counting as the first
    // level; the page's requests nest a few levels.
    static constexpr int max_depth = JsonBounds::max_depth;

    explicit Bridge(CommandTable commands)
        : m_commands(std::move(commands))
    {
    }

    std::string handle(std::string_view request) const;

private:
    std::string handle_parsed(BoundedJson const& parsed) const;

    CommandTable m_commands;
};

// The text a host uses to hand an event to the UI. The payload travels as JSON with every
// non-ASCII character and every <, > and & escaped, so no string in it can end the call, a line
// or a script element around it and run as script.
std::string script_for_event(std::string_view event, Json const& payload);

}
