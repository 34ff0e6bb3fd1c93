#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace mipo {

struct Image {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba; // width * height * 4 bytes, straight alpha
};

// Decodes a PNG, ICO or other common image file; nothing when the bytes are not an image.
std::optional<Image> decode_image(std::span<const uint8_t> bytes);
// Encodes an image as PNG; nothing when encoding fails.
std::optional<std::string> encode_png(Image const& image);

}
