#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace mipo {

// An image as the program holds it: straight-alpha RGBA pixels, row by row.
struct Image {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba; // width * height * 4 bytes
};

// The longest side an image may have. It covers a whole 4K screen (3840 x 2160), more than the pet
// or any icon needs, and bounds one image's pixels to 64 MiB; larger sizes only serve to exhaust
// memory or the X server, which refuses pixmaps past 32767 pixels a side.
constexpr uint32_t max_image_side = 4096;
// The largest image file read. Icons and the pet's pictures take kilobytes, a detailed picture at
// the largest size a few megabytes; a larger file is refused before it is read, since reading
// happens on the main thread and holds the whole file in memory.
constexpr size_t max_image_file_size = size_t { 16 } << 20;
// A menu icon's side in logical pixels, as GTK draws menu icons.
constexpr uint32_t menu_icon_side = 16;
// The largest side an icon the page hands to a menu or a tray is kept at: the largest tray pixmap
// made from such an icon, and a menu icon at four times its logical size. The application's own
// icon is built in at every size up to 256 and offered as it is.
constexpr uint32_t max_icon_side = 64;

// The length in bytes of the RGBA pixels of an image of this size; nothing when a side is 0 or
// longer than max_image_side, so the product can never overflow.
std::optional<size_t> rgba_size(uint64_t width, uint64_t height);

// Whether the image's size is allowed and its buffer holds exactly its pixels. Only such an
// image may be handed to the system or read pixel by pixel.
bool is_consistent(Image const& image);

// The image scaled to fit a box of this size, keeping its proportions: each new pixel is the
// average of the pixels it covers, colours weighted by their alpha. An image that fits already is
// kept as it is; an inconsistent image or an empty box gives an empty (inconsistent) image.
Image scaled_to_fit(Image const& image, uint32_t box_width, uint32_t box_height);

}
