#pragma once

#include <string_view>

namespace mipo {

// The pet window, created once at start-up. The UI moves and resizes it afterwards, so the
// position is left to the system and nothing here limits the size.
struct WindowOptions {
    std::string_view label;
    std::string_view url;
    std::string_view title;
    double width;
    double height;
    bool resizable;
    bool decorations;
    bool transparent;
    bool shadow;
    bool always_on_top;
    bool skip_taskbar;
    bool visible;
    bool focused;
    bool ignore_cursor_events;
    bool drag_and_drop;
    bool developer_tools;
};

inline constexpr WindowOptions pet_window {
    .label = "main",
    .url = "/index.html",
    .title = "Zindra Mipo",
    .width = 159,
    .height = 226,
    .resizable = false,
    .decorations = false,
    .transparent = true,
    .shadow = false,
    .always_on_top = true,
    .skip_taskbar = true,
    .visible = true,
    .focused = false,
    .ignore_cursor_events = false,
    .drag_and_drop = true,
    .developer_tools = false,
};

}
