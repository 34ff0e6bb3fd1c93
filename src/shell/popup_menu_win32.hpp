#pragma once

#include "core/native_menu.hpp"

#include <windows.h>

#include <cstdint>
#include <optional>

namespace mipo {

// Shows the menu's current items as a native pop-up menu at a screen point and waits until it
// closes. Answers the tag of the chosen item, or nothing when the user clicked away. Disabled
// items are greyed, check items carry their mark and accelerators are shown beside the text.
// The owner window receives the menu's messages; main thread only.
std::optional<uint32_t> track_popup_menu(NativeMenu const& menu, HWND owner, POINT at);

}
