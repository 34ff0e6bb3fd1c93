/*
 * Turns a window's raw icon list into one small RGBA image in two independent steps.
 * best_window_icon walks the list and remembers only a view of the best pixels so far, so a single
 * conversion is made at the end. fit_within then shrinks an image by averaging blocks of source
 * pixels.
 */
#include "foreground/window_icon.hpp"

#include <algorithm>
#include <cmath>

namespace mipo {

namespace {

// Larger icons than this are not drawn by any desktop; a bigger size means a broken list.
constexpr uint32_t largest_side = 1024;

// Each value holds alpha in its top byte and blue in its lowest, so 0x80FF0000 is stored as the
// bytes FF 00 00 80.
Image to_rgba(uint32_t width, uint32_t height, std::span<const uint32_t> argb)
{
    Image image { width, height, {} };
    image.rgba.reserve(argb.size() * 4);
    for (uint32_t pixel : argb) {
        image.rgba.push_back(static_cast<uint8_t>(pixel >> 16));
        image.rgba.push_back(static_cast<uint8_t>(pixel >> 8));
        image.rgba.push_back(static_cast<uint8_t>(pixel));
        image.rgba.push_back(static_cast<uint8_t>(pixel >> 24));
    }
    return image;
}

}

std::optional<Image> best_window_icon(std::span<const uint32_t> icon_list, uint32_t wanted)
{
    std::optional<std::span<const uint32_t>> best;
    uint32_t best_width = 0, best_height = 0;
    // With 32 wanted, 48 x 48 beats both 16 x 16 and 64 x 64; among 16 and 24 alone, 24 wins. On
    // equal areas the earlier entry stays.
    auto better = [&](uint32_t width, uint32_t height) {
        if (!best)
            return true;
        bool fits = std::min(width, height) >= wanted, best_fits = std::min(best_width, best_height) >= wanted;
        if (fits != best_fits)
            return fits;
        return fits ? width * height < best_width * best_height : width * height > best_width * best_height;
    };
    while (icon_list.size() >= 2) {
        uint32_t width = icon_list[0], height = icon_list[1];
        if (width == 0 || height == 0 || width > largest_side || height > largest_side)
            break;
        size_t count = size_t { width } * height;
        // The loop condition guarantees two values, so this subtraction cannot wrap.
        if (icon_list.size() - 2 < count)
            break;
        if (better(width, height)) {
            best = icon_list.subspan(2, count);
            best_width = width;
            best_height = height;
        }
        icon_list = icon_list.subspan(2 + count);
    }
    if (!best)
        return std::nullopt;
    return to_rgba(best_width, best_height, *best);
}

Image fit_within(Image const& image, uint32_t side)
{
    if (image.width <= side && image.height <= side)
        return image;
    double factor = static_cast<double>(side) / std::max(image.width, image.height);
    // A 1000 x 4 image fitted to 32 has a factor of 0.032, and its height of 0.128 rounds to 0;
    // the minimum keeps one row.
    uint32_t width = std::max(1u, static_cast<uint32_t>(std::lround(image.width * factor)));
    uint32_t height = std::max(1u, static_cast<uint32_t>(std::lround(image.height * factor)));
    Image out { width, height, std::vector<uint8_t>(size_t { width } * height * 4) };
    for (uint32_t y = 0; y < height; ++y) {
        // Source rows form half-open ranges that meet without gaps: from 100 rows to 32, row 0
        // averages rows 0 to 2 and row 1 rows 3 to 5.
        uint32_t y0 = y * image.height / height, y1 = std::max(y0 + 1, (y + 1) * image.height / height);
        for (uint32_t x = 0; x < width; ++x) {
            uint32_t x0 = x * image.width / width, x1 = std::max(x0 + 1, (x + 1) * image.width / width);
            // Colours are weighted by their alpha, so transparent pixels lend the edge no colour.
            double sum[4] = {};
            for (uint32_t sy = y0; sy < y1; ++sy) {
                for (uint32_t sx = x0; sx < x1; ++sx) {
                    auto const* p = &image.rgba[(size_t { sy } * image.width + sx) * 4];
                    double alpha = p[3];
                    for (int c = 0; c < 3; ++c)
                        sum[c] += p[c] * alpha;
                    sum[3] += alpha;
                }
            }
            auto* q = &out.rgba[(size_t { y } * width + x) * 4];
            // Alpha is averaged over the pixel count, but colour over the alpha sum: one opaque
            // red and one transparent pixel give full red at alpha 128.
            double pixels = double(y1 - y0) * (x1 - x0);
            for (int c = 0; c < 3; ++c)
                q[c] = sum[3] > 0 ? static_cast<uint8_t>(std::lround(sum[c] / sum[3])) : 0;
            q[3] = static_cast<uint8_t>(std::lround(sum[3] / pixels));
        }
    }
    return out;
}

}
