#pragma once

#include "core/json.hpp"

#include <cstddef>
#include <string_view>

namespace mipo {

// How far text from outside (the page's requests, the settings file) may go before it is refused.
struct JsonBounds {
    // Arrays and objects nested this deep, the outermost counting as the first level. Reading,
    // copying and printing JSON recurse once per level; this many is safe on any thread's stack.
    static constexpr int max_depth = 64;
    // Members of one object. An object's members are kept in their order, so each new one is
    // looked up among those before it: an object of n members costs n * n to read, and a few
    // megabytes of tiny members would hold the main thread for seconds.
    static constexpr size_t max_members = 4096;
};

struct BoundedJson {
    Json value; // discarded when the text is no JSON
    bool too_deep = false;
    bool too_many_members = false;
    bool within_bounds() const { return !too_deep && !too_many_members; }
};

// Reads the text, leaving out every array and object nested deeper than the bounds allow and
// every member past an object's limit, and noting that it did. What is left out is never built,
// so nothing deep is ever copied, printed or destroyed, and the parser keeps its levels on the
// heap.
BoundedJson parse_bounded(std::string_view text);

}
