#pragma once

#include "core/json.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace mipo {

// What an argument must be before a command runs.
enum class ArgType {
    Number,
    Integer,
    Boolean,
    String,
    Bytes, // array of integers 0..255
    Strings, // array of strings
    Any,
};

struct ArgRule {
    std::string_view name;
    ArgType type;
    bool optional = false;
};

// A failure a command reports to the UI as an error answer.
struct CommandError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Commands are plain synchronous functions taking a JSON object of named members.
struct Command {
    std::vector<ArgRule> args;
    std::function<Json(Json const& args)> run;
};

using CommandTable = std::map<std::string, Command, std::less<>>;

// Returns an error text when `args` does not match `rules`, or an empty string.
std::string check_args(std::vector<ArgRule> const& rules, Json const& args);

// An integer argument as one of the 32-bit ids the host hands out, or nothing when it is out of
// that range: converted as it stands, a larger number would wrap round to another, live id.
std::optional<uint32_t> to_id(Json const& value);

}
