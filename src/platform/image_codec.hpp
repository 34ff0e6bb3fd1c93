#pragma once

#include "core/image.hpp"

#include <optional>
#include <span>
#include <string>

namespace mipo {

// Decodes a PNG, ICO or other common image file; nothing when the bytes are not an image.
std::optional<Image> decode_image(std::span<const uint8_t> bytes);
// Encodes an image as PNG; nothing when encoding fails.
std::optional<std::string> encode_png(Image const& image);

}
