#include "platform/image_codec.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>

namespace mipo {

namespace {

// Refuses an image larger than the program takes as soon as its header tells the size, before
// the loader makes room for its pixels: a loader told to make an image of no size stops there, or
// (as the SVG loader does) makes a tiny one that the flag then refuses.
void refuse_large(GdkPixbufLoader* loader, int width, int height, gpointer refused)
{
    if (!rgba_size(static_cast<uint64_t>(std::max(width, 0)), static_cast<uint64_t>(std::max(height, 0)))) {
        *static_cast<bool*>(refused) = true;
        gdk_pixbuf_loader_set_size(loader, 0, 0);
    }
}

}

std::optional<Image> decode_image(std::span<const uint8_t> bytes)
{
    auto* loader = gdk_pixbuf_loader_new();
    bool refused = false;
    g_signal_connect(loader, "size-prepared", G_CALLBACK(refuse_large), &refused);
    bool ok = gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), nullptr);
    ok = gdk_pixbuf_loader_close(loader, nullptr) && ok && !refused;
    GdkPixbuf* decoded = ok ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    GdkPixbuf* pixbuf = decoded ? gdk_pixbuf_add_alpha(decoded, FALSE, 0, 0, 0) : nullptr;
    std::optional<Image> image;
    int width = pixbuf ? gdk_pixbuf_get_width(pixbuf) : 0, height = pixbuf ? gdk_pixbuf_get_height(pixbuf) : 0;
    // A loader that never tells the size beforehand still yields no image past the cap.
    auto size = rgba_size(static_cast<uint64_t>(std::max(width, 0)), static_cast<uint64_t>(std::max(height, 0)));
    if (pixbuf && size) {
        auto const stride = static_cast<size_t>(gdk_pixbuf_get_rowstride(pixbuf)), row_length = size_t(width) * 4;
        auto const* pixels = gdk_pixbuf_read_pixels(pixbuf);
        image.emplace(Image { static_cast<uint32_t>(width), static_cast<uint32_t>(height), {} });
        image->rgba.reserve(*size);
        for (size_t row = 0; row < size_t(height); ++row)
            image->rgba.insert(image->rgba.end(), pixels + row * stride, pixels + row * stride + row_length);
    }
    if (pixbuf)
        g_object_unref(pixbuf);
    g_object_unref(loader);
    return image;
}

std::optional<std::string> encode_png(Image const& image)
{
    if (!is_consistent(image))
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
