#include "core/bounded_json.hpp"

#include <vector>

namespace mipo {

BoundedJson parse_bounded(std::string_view text)
{
    BoundedJson result;
    // Members counted per level: an object opening at one level holds its members one below,
    // and objects at the same level follow one another, so each count starts afresh.
    std::vector<size_t> members;
    auto limit = [&result, &members](int depth, Json::parse_event_t event, Json&) {
        auto level = static_cast<size_t>(depth);
        switch (event) {
        case Json::parse_event_t::object_start:
        case Json::parse_event_t::array_start:
            if (depth >= JsonBounds::max_depth) {
                result.too_deep = true;
                return false;
            }
            if (event == Json::parse_event_t::object_start) {
                members.resize(std::max(members.size(), level + 2));
                members[level + 1] = 0;
            }
            return true;
        case Json::parse_event_t::key:
            if (level < members.size() && ++members[level] > JsonBounds::max_members) {
                result.too_many_members = true;
                return false;
            }
            return true;
        default:
            return true;
        }
    };
    result.value = Json::parse(text, limit, false);
    return result;
}

}
