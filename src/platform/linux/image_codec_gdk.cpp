#include "platform/image_codec.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>

namespace mipo {

std::optional<Image> decode_image(std::span<const uint8_t> bytes)
{
    auto* loader = gdk_pixbuf_loader_new();
    bool ok = gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), nullptr);
    ok = gdk_pixbuf_loader_close(loader, nullptr) && ok;
    GdkPixbuf* decoded = ok ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    std::optional<Image> image;
    if (decoded) {
        GdkPixbuf* pixbuf = gdk_pixbuf_add_alpha(decoded, FALSE, 0, 0, 0);
        int width = gdk_pixbuf_get_width(pixbuf), height = gdk_pixbuf_get_height(pixbuf);
        int stride = gdk_pixbuf_get_rowstride(pixbuf);
        auto const* pixels = gdk_pixbuf_read_pixels(pixbuf);
        image.emplace(Image { static_cast<uint32_t>(width), static_cast<uint32_t>(height), {} });
        image->rgba.reserve(static_cast<size_t>(width) * height * 4);
        for (int row = 0; row < height; ++row)
            image->rgba.insert(image->rgba.end(), pixels + row * stride, pixels + row * stride + width * 4);
        g_object_unref(pixbuf);
    }
    g_object_unref(loader);
    return image;
}

std::optional<std::string> encode_png(Image const& image)
{
    if (image.width == 0 || image.height == 0 || image.rgba.size() != size_t { image.width } * image.height * 4)
        return std::nullopt;
    auto* pixbuf
        = gdk_pixbuf_new_from_data(image.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width),
            static_cast<int>(image.height), static_cast<int>(image.width * 4), nullptr, nullptr);
    gchar* buffer = nullptr;
    gsize size = 0;
    bool ok = gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", nullptr, nullptr);
    g_object_unref(pixbuf);
    if (!ok)
        return std::nullopt;
    std::string png(buffer, size);
    g_free(buffer);
    return png;
}

}
