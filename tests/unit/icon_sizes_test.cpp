// The application icon at every size it is built in, and the sizes any icon is offered at to a
// tray host or a window manager.
#include "tray/icon_sizes.hpp"

#include "core/config.hpp"
#include "platform/image_codec.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

namespace mipo {
namespace {

using Sizes = std::vector<std::pair<uint32_t, uint32_t>>;

Sizes sizes_of(std::span<const Image> images)
{
    Sizes sizes;
    for (auto const& image : images)
        sizes.emplace_back(image.width, image.height);
    return sizes;
}

// An image whose pixels differ from those of any other image of this test: a gradient that
// starts at `seed`.
Image picture(uint32_t width, uint32_t height, uint8_t seed = 0)
{
    Image image { width, height, std::vector<uint8_t>(size_t { width } * height * 4) };
    for (size_t i = 0; i < image.rgba.size(); ++i)
        image.rgba[i] = static_cast<uint8_t>(i % 4 == 3 ? 255 : seed + i / 4);
    return image;
}

TEST(IconSizes, TheApplicationIconIsBuiltInAtEverySizeFromTheSmallOneUp)
{
    auto sizes = application_icon_sizes();
    EXPECT_EQ(sizes_of(sizes),
        (Sizes { { 16, 16 }, { 24, 24 }, { 32, 32 }, { 48, 48 }, { 64, 64 }, { 128, 128 }, { 256, 256 } }));
    ASSERT_FALSE(sizes.empty());
    EXPECT_TRUE(std::ranges::equal(sizes.front().rgba, application_icon()));
    // Every rendering has the pet's shape: transparent corners around an opaque middle.
    for (auto const& image : sizes) {
        SCOPED_TRACE(std::to_string(image.width));
        ASSERT_TRUE(is_consistent(image));
        auto alpha = [&](uint32_t x, uint32_t y) { return image.rgba[(size_t { y } * image.width + x) * 4 + 3]; };
        EXPECT_EQ(alpha(0, 0), 0);
        EXPECT_EQ(alpha(image.width - 1, image.height - 1), 0);
        EXPECT_EQ(alpha(image.width / 2, image.height / 2), 255);
    }
}

TEST(IconSizes, FilesThatDoNotDecodeToASquareOfTheirSideAreLeftOut)
{
    auto png = [](uint32_t width, uint32_t height) {
        auto bytes = encode_png(picture(width, height));
        EXPECT_TRUE(bytes);
        return std::vector<unsigned char>(bytes->begin(), bytes->end());
    };
    auto const two = png(2, 2), wide = png(3, 2), four = png(4, 4), eight = png(8, 8);
    auto const cut = std::vector<unsigned char>(eight.begin(), eight.begin() + eight.size() / 2);
    auto const text = std::vector<unsigned char> { 'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e' };
    IconFile const files[] = {
        { 2, two },
        { 3, wide }, // not square
        { 5, four }, // not the side it claims
        { 8, cut }, // damaged
        { 9, text },
        { 4, four },
    };
    auto images = decode_icon_files(files);
    EXPECT_EQ(sizes_of(images), (Sizes { { 2, 2 }, { 4, 4 } }));
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[1].rgba, picture(4, 4).rgba);
}

TEST(IconSizes, TheApplicationIconComesAtItsOwnSizesAndAnyOtherIsScaledDown)
{
    std::vector<Image> const application { picture(16, 16, 1), picture(24, 24, 2), picture(256, 256, 3) };
    struct Case {
        char const* what;
        Image icon;
        std::span<const Image> application;
        Sizes sizes;
    };
    Case const cases[] = {
        { "the application icon", application[0], application, { { 16, 16 }, { 24, 24 }, { 256, 256 } } },
        // Only the same pixels make the application icon, not the same size.
        { "another 16 x 16 icon", picture(16, 16, 9), application, { { 16, 16 } } },
        { "a larger rendering of it", application[1], application, { { 16, 16 }, { 24, 24 } } },
        { "without built-in sizes", application[0], {}, { { 16, 16 } } },
        { "a wide icon", picture(200, 100), application, { { 16, 8 }, { 32, 16 }, { 64, 32 } } },
        { "a small icon, never enlarged", picture(8, 8), application, { { 8, 8 } } },
        { "one that fits the largest box", picture(40, 40), application, { { 16, 16 }, { 32, 32 }, { 40, 40 } } },
        { "an inconsistent icon", Image { 16, 16, std::vector<uint8_t>(15) }, application, {} },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        auto sizes = icon_sizes(c.icon, c.application);
        EXPECT_EQ(sizes_of(sizes), c.sizes);
        // An icon's own size is offered as it is, pixel for pixel.
        auto own = std::ranges::find_if(
            sizes, [&](Image const& image) { return image.width == c.icon.width && image.height == c.icon.height; });
        if (own != sizes.end()) {
            EXPECT_EQ(own->rgba, c.icon.rgba);
        }
    }
    // The application's larger sizes are its renderings, not the small icon scaled.
    auto sizes = icon_sizes(application[0], application);
    ASSERT_EQ(sizes.size(), 3u);
    EXPECT_EQ(sizes[2].rgba, application[2].rgba);
}

}
}
