#pragma once

#include <span>
#include <string_view>

namespace mipo {

// Class names of browser top-level windows, matched as case-sensitive substrings. Windows names
// them by window class, X11 by the WM_CLASS of the browser.
std::span<const std::string_view> browser_window_classes();

// Title parts that show the companion site or one of its local development servers, matched in
// the ASCII-lowered title, in this order.
std::span<const std::string_view> companion_title_markers();

bool is_browser_class(std::string_view class_name);
bool shows_companion_site(std::string_view title);

}
