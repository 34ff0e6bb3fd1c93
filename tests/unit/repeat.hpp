#pragma once

#include <string>
#include <string_view>

namespace mipo {

// The text `part` written `times` times over: long and deep inputs for the limits' tests.
inline std::string repeat(std::string_view part, size_t times)
{
    std::string out;
    out.reserve(part.size() * times);
    for (size_t i = 0; i < times; ++i)
        out += part;
    return out;
}

}
