#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mipo {

// Base64 in the standard alphabet with padding, as a text file keeps binary values.
std::string base64_encode(std::string_view bytes);

// The bytes of a text that base64_encode could have written, and nothing for any other text
// (other characters, missing padding, stray bits in the last character), so that a value is
// either exactly an encoding or not one at all.
std::optional<std::string> base64_decode(std::string_view text);

}
