#include "tray/icon_sizes.hpp"

#include "core/config.hpp"
#include "platform/image_codec.hpp"

namespace mipo {

namespace {

// An icon without renderings of its own is kept at most max_icon_side pixels a side; it is
// offered at a few sizes up to that, so that a host drawing it small never has much to shrink.
constexpr uint32_t scaled_sides[] = { 16, 32, max_icon_side };

bool same_image(Image const& a, Image const& b)
{
    return a.width == b.width && a.height == b.height && a.rgba == b.rgba;
}

}

std::vector<Image> decode_icon_files(std::span<const IconFile> files)
{
    std::vector<Image> images;
    for (auto const& file : files) {
        auto image = decode_image({ file.png.data(), file.png.size() });
        if (image && image->width == file.side && image->height == file.side)
            images.push_back(std::move(*image));
    }
    return images;
}

std::span<const Image> application_icon_sizes()
{
    static std::vector<Image> const sizes = [] {
        auto small = application_icon();
        std::vector<Image> all { Image { icon_side, icon_side, { small.begin(), small.end() } } };
        for (auto& image : decode_icon_files(application_icon_files()))
            all.push_back(std::move(image));
        return all;
    }();
    return sizes;
}

std::vector<Image> icon_sizes(Image const& icon, std::span<const Image> application_sizes)
{
    if (!application_sizes.empty() && same_image(icon, application_sizes.front()))
        return { application_sizes.begin(), application_sizes.end() };
    std::vector<Image> sizes;
    for (uint32_t side : scaled_sides) {
        Image image = scaled_to_fit(icon, side, side);
        // A small image fits several boxes as it is, and goes once.
        if (is_consistent(image)
            && (sizes.empty() || image.width != sizes.back().width || image.height != sizes.back().height))
            sizes.push_back(std::move(image));
    }
    return sizes;
}

std::vector<Image> icon_sizes(Image const& icon) { return icon_sizes(icon, application_icon_sizes()); }

}
