#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace mipo {

// An icon as the Base64 text of a PNG image with its alpha channel, or nothing when it cannot be
// read or encoded. The icon stays the caller's; the calling thread must have COM set up.
std::optional<std::string> icon_to_png_base64(HICON icon);

}
