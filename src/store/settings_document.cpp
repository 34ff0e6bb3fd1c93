#include "store/settings_document.hpp"

#include "core/bounded_json.hpp"

namespace mipo {

namespace {

SettingsDocument damaged() { return { Json::object(), true }; }

}

SettingsDocument parse_settings(std::span<uint8_t const> bytes)
{
    if (bytes.empty())
        return {};
    if (bytes.size() > max_settings_bytes)
        return damaged();
    auto parsed = parse_bounded({ reinterpret_cast<char const*>(bytes.data()), bytes.size() });
    if (!parsed.within_bounds() || parsed.value.is_discarded() || !parsed.value.is_object())
        return damaged();
    return { std::move(parsed.value), false };
}

std::string serialize_settings(Json const& members)
{
    // Every string came from a parser that checked its UTF-8, so nothing is replaced in practice;
    // replacing rather than throwing keeps a save from failing halfway on a bad byte.
    return members.dump(2, ' ', false, Json::error_handler_t::replace) + '\n';
}

}
