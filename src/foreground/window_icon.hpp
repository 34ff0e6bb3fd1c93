#pragma once

#include "core/image.hpp"

#include <cstdint>
#include <optional>
#include <span>

namespace mipo {

// Picks one image from a window's icon list as X11 keeps it in _NET_WM_ICON: width, height, then
// width x height ARGB pixels, repeated for each size. The smallest image at least `wanted` pixels
// on both sides wins, else the largest. A list that is cut short or names an impossible size
// ends at the last whole image; nothing when no whole image remains.
std::optional<Image> best_window_icon(std::span<const uint32_t> icon_list, uint32_t wanted);

// The image scaled down (averaging the pixels each new pixel covers) so that no side exceeds
// `side`, keeping its proportions. Smaller images are kept as they are.
Image fit_within(Image const& image, uint32_t side);

}
