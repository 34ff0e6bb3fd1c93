#include "core/image.hpp"

#include <algorithm>

namespace mipo {

namespace {

// The quotient rounded to the nearest whole number, halves up.
uint64_t rounded(uint64_t numerator, uint64_t denominator) { return (2 * numerator + denominator) / (2 * denominator); }

}

std::optional<size_t> rgba_size(uint64_t width, uint64_t height)
{
    if (width == 0 || height == 0 || width > max_image_side || height > max_image_side)
        return std::nullopt;
    return static_cast<size_t>(width * height * 4);
}

bool is_consistent(Image const& image)
{
    auto size = rgba_size(image.width, image.height);
    return size && *size == image.rgba.size();
}

Image scaled_to_fit(Image const& image, uint32_t box_width, uint32_t box_height)
{
    if (!is_consistent(image) || box_width == 0 || box_height == 0)
        return {};
    uint64_t const width = image.width, height = image.height;
    if (width <= box_width && height <= box_height)
        return image;
    // The side that meets its edge of the box first sets the scale; the other is rounded to the
    // nearest pixel and keeps at least one.
    uint64_t out_width = box_width, out_height = box_height;
    if (width * box_height >= height * box_width)
        out_height = std::clamp<uint64_t>(rounded(height * box_width, width), 1, box_height);
    else
        out_width = std::clamp<uint64_t>(rounded(width * box_height, height), 1, box_width);

    Image out { static_cast<uint32_t>(out_width), static_cast<uint32_t>(out_height),
        std::vector<uint8_t>(out_width * out_height * 4) };
    for (uint64_t y = 0; y < out_height; ++y) {
        uint64_t y0 = y * height / out_height, y1 = std::max(y0 + 1, (y + 1) * height / out_height);
        for (uint64_t x = 0; x < out_width; ++x) {
            uint64_t x0 = x * width / out_width, x1 = std::max(x0 + 1, (x + 1) * width / out_width);
            // Colours are weighted by their alpha, so transparent pixels lend the average no
            // colour, only their transparency.
            uint64_t colour[3] = {}, alpha = 0;
            for (uint64_t sy = y0; sy < y1; ++sy) {
                uint8_t const* p = &image.rgba[(sy * width + x0) * 4];
                for (uint64_t sx = x0; sx < x1; ++sx, p += 4) {
                    for (int c = 0; c < 3; ++c)
                        colour[c] += uint64_t { p[c] } * p[3];
                    alpha += p[3];
                }
            }
            uint8_t* q = &out.rgba[(y * out_width + x) * 4];
            for (int c = 0; c < 3; ++c)
                q[c] = alpha ? static_cast<uint8_t>(rounded(colour[c], alpha)) : 0;
            q[3] = static_cast<uint8_t>(rounded(alpha, (y1 - y0) * (x1 - x0)));
        }
    }
    return out;
}

}
