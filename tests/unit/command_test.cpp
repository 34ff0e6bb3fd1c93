// The rules the commands share for their arguments.
#include "core/command.hpp"

#include <gtest/gtest.h>

namespace mipo {
namespace {

// `to_id` must refuse a number that does not fit, not cut it down: 4294967297 and -4294967295
// would both become 1 in 32 bits and name another object's id.
TEST(Command, IdsAreTheIntegersThatFit32Bits)
{
    struct Case {
        Json value;
        std::optional<uint32_t> id;
    };
    // Parsed non-negative numbers are stored as unsigned and the literals as signed, so both forms
    // are tried. 1.0 is refused for being a floating-point value.
    std::vector<Case> const cases = {
        { 0, 0u },
        { 1, 1u },
        { Json::parse("7"), 7u },
        { 4294967295ll, 4294967295u },
        { Json::parse("4294967295"), 4294967295u },
        { 4294967296ll, std::nullopt },
        { Json::parse("4294967297"), std::nullopt },
        { Json::parse("18446744073709551615"), std::nullopt },
        { -1, std::nullopt },
        { Json::parse("-4294967295"), std::nullopt },
        { -9223372036854775807ll - 1, std::nullopt },
        { 1.0, std::nullopt },
        { "1", std::nullopt },
        { nullptr, std::nullopt },
        { Json::array({ 1 }), std::nullopt },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.value.dump());
        EXPECT_EQ(to_id(c.value), c.id);
    }
}

}
}
