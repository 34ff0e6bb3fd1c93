#pragma once

#include "platform/image_codec.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

namespace mipo {

// What a window tells about the application that owns it.
struct WindowOwner {
    std::string_view executable_path;
    std::string_view instance; // first part of WM_CLASS
    std::string_view class_name; // second part of WM_CLASS
};

// Platform: the icon of the application's desktop entry, `side` pixels high, for windows that
// carry no icon of their own. Nothing when no entry matches or its icon cannot be loaded.
std::optional<Image> desktop_entry_icon(WindowOwner const& owner, uint32_t side);

}
