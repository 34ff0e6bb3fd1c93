/*
 * Checks request arguments against a command's rules before the command runs. check_args takes the
 * rules in order and stops at the first that fails, asking has_type for the verdict and type_name
 * for the wording of the message. Members that no rule names pass unmentioned. to_id is a separate
 * step for ids, since ArgType::Integer alone sets no range.
 */
#include "core/command.hpp"

#include <algorithm>
#include <limits>

namespace mipo {

namespace {

bool has_type(Json const& value, ArgType type)
{
    switch (type) {
    case ArgType::Number:
        return value.is_number();
    case ArgType::Integer:
        return value.is_number_integer();
    case ArgType::Boolean:
        return value.is_boolean();
    case ArgType::String:
        return value.is_string();
    case ArgType::Bytes:
        // An unsigned number too large for long long converts to a negative one, so it fails the
        // lower bound. An empty array passes.
        return value.is_array() && std::ranges::all_of(value, [](Json const& b) {
            return b.is_number_integer() && b.get<long long>() >= 0 && b.get<long long>() <= 255;
        });
    case ArgType::Strings:
        return value.is_array() && std::ranges::all_of(value, [](Json const& s) { return s.is_string(); });
    case ArgType::Any:
        return true;
    }
    return false;
}

std::string_view type_name(ArgType type)
{
    switch (type) {
    case ArgType::Number:
        return "a number";
    case ArgType::Integer:
        return "an integer";
    case ArgType::Boolean:
        return "a boolean";
    case ArgType::String:
        return "a string";
    case ArgType::Bytes:
        return "an array of bytes";
    case ArgType::Strings:
        return "an array of strings";
    case ArgType::Any:
        return "a value";
    }
    return "a value";
}

}

std::string check_args(std::vector<ArgRule> const& rules, Json const& args)
{
    for (auto const& rule : rules) {
        auto it = args.find(rule.name);
        // A null counts as absent, so it fails a required argument even of type Any.
        if (it == args.end() || it->is_null()) {
            if (rule.optional)
                continue;
            return "missing argument '" + std::string(rule.name) + "'";
        }
        if (!has_type(*it, rule.type))
            return "argument '" + std::string(rule.name) + "' must be " + std::string(type_name(rule.type));
    }
    return {};
}

std::optional<uint32_t> to_id(Json const& value)
{
    if (!value.is_number_integer() || (!value.is_number_unsigned() && value.get<int64_t>() < 0))
        return std::nullopt;
    // The value is not negative here, so reading it as unsigned keeps it. 4294967295 passes;
    // 4294967296 is refused, where the cast would give 0.
    auto number = value.get<uint64_t>();
    if (number > std::numeric_limits<uint32_t>::max())
        return std::nullopt;
    return static_cast<uint32_t>(number);
}

}
