// Choosing and scaling the icon of the application in front from a window's icon list.
#include "foreground/window_icon.hpp"

#include <gtest/gtest.h>

namespace mipo {
namespace {

std::vector<uint32_t> icon_list(std::initializer_list<std::pair<uint32_t, uint32_t>> sizes)
{
    std::vector<uint32_t> list;
    for (auto [width, height] : sizes) {
        list.push_back(width);
        list.push_back(height);
        // Each image is one colour that names its width, so the test sees which one was taken.
        list.insert(list.end(), size_t { width } * height, 0xff000000u | width);
    }
    return list;
}

TEST(WindowIcon, TakesTheSmallestAtLeastTheWantedSizeElseTheLargest)
{
    struct Case {
        std::vector<uint32_t> list;
        std::optional<uint32_t> width;
    };
    auto cut = icon_list({ { 16, 16 }, { 48, 48 } });
    cut.resize(cut.size() - 1);
    Case const cases[] = {
        { icon_list({ { 16, 16 }, { 64, 64 }, { 48, 48 }, { 256, 256 } }), 48 },
        { icon_list({ { 16, 16 }, { 24, 24 } }), 24 },
        { icon_list({ { 32, 32 } }), 32 },
        { icon_list({ { 40, 20 }, { 64, 64 } }), 64 },
        // A list cut short keeps its whole images; one that names impossible sizes ends there.
        { cut, 16 },
        { { 0, 16 }, std::nullopt },
        { { 4096, 4096, 1, 2, 3 }, std::nullopt },
        { { 16 }, std::nullopt },
        { {}, std::nullopt },
    };
    for (auto const& c : cases) {
        auto icon = best_window_icon(c.list, 32);
        ASSERT_EQ(icon.has_value(), c.width.has_value());
        if (!icon)
            continue;
        EXPECT_EQ(icon->width, *c.width);
        EXPECT_EQ(icon->rgba.size(), size_t { icon->width } * icon->height * 4);
        // ARGB becomes RGBA: the width sits in the blue byte, alpha last.
        EXPECT_EQ(icon->rgba[2], *c.width & 0xff);
        EXPECT_EQ(icon->rgba[3], 0xff);
    }
}

TEST(WindowIcon, ScalesDownKeepingProportionsAndAveraging)
{
    Image checker { 64, 32, {} };
    for (uint32_t y = 0; y < 32; ++y) {
        for (uint32_t x = 0; x < 64; ++x) {
            bool white = (x + y) % 2 == 0;
            checker.rgba.insert(checker.rgba.end(),
                { uint8_t(white ? 255 : 0), uint8_t(white ? 255 : 0), uint8_t(white ? 255 : 0), 255 });
        }
    }
    auto small = fit_within(checker, 32);
    EXPECT_EQ(small.width, 32u);
    EXPECT_EQ(small.height, 16u);
    EXPECT_EQ(small.rgba[0], 128);
    EXPECT_EQ(small.rgba[3], 255);

    // Transparent pixels lend the average no colour, only transparency.
    Image half { 2, 1, { 200, 0, 0, 255, 0, 0, 255, 0 } };
    auto one = fit_within(half, 1);
    EXPECT_EQ((std::vector<int>(one.rgba.begin(), one.rgba.end())), (std::vector<int> { 200, 0, 0, 128 }));

    Image tiny { 16, 16, std::vector<uint8_t>(16 * 16 * 4, 7) };
    EXPECT_EQ(fit_within(tiny, 32).rgba, tiny.rgba);
}

}
}
