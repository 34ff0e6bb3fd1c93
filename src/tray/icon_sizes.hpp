#pragma once

#include "core/image.hpp"
#include "tray/application_icon_files.hpp"

#include <span>
#include <vector>

namespace mipo {

// The pictures of these files, in their order; a file that does not decode to a square of its
// side is left out, so a damaged one costs its size and nothing more.
std::vector<Image> decode_icon_files(std::span<const IconFile> files);

// The application icon at every size built in, smallest first: the 16 x 16 drawn pixel by pixel,
// then the renderings of application_icon_files(). Decoded on first use.
std::span<const Image> application_icon_sizes();

// The icon at the sizes a tray host or a window manager picks from. The application's own icon
// (the first of `application_sizes`) is built in at each size, so none has to be enlarged and
// blurred; any other icon is scaled down to fit 16, 32 and 64 pixels a side, never enlarged, each
// size once. An inconsistent icon gives none.
std::vector<Image> icon_sizes(Image const& icon, std::span<const Image> application_sizes);
// The same with the sizes of the built-in application icon.
std::vector<Image> icon_sizes(Image const& icon);

}
