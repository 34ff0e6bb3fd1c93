/*
 * Decides from a window's class name and title whether it is a browser showing the companion site,
 * by plain substring search in two fixed tables.
 */
#include "browser_focus/companion_window.hpp"

#include <algorithm>
#include <string>

namespace mipo {

namespace {

constexpr std::string_view classes[] = {
    // Windows: Chromium-based and Mozilla-based browsers.
    "Chrome_WidgetWin",
    "MozillaWindowClass",
    // X11: the class part of WM_CLASS of the same browsers.
    "Chromium",
    "Google-chrome",
    "Microsoft-edge",
    "Brave-browser",
    "Vivaldi",
    "Opera",
    "Firefox",
    "firefox",
    "LibreWolf",
};

// Entries must be lower case, since the title is lowered before the search; a capital letter here
// would never match.
constexpr std::string_view markers[] = {
    "zindra mipo",
    "localhost:3600",
    "127.0.0.1:3600",
    "localhost:3004",
    "127.0.0.1:3004",
};

}

std::span<const std::string_view> browser_window_classes() { return classes; }
std::span<const std::string_view> companion_title_markers() { return markers; }

bool is_browser_class(std::string_view class_name)
{
    // Substring search lets one entry cover names with a suffix: Chrome_WidgetWin_1 contains
    // Chrome_WidgetWin.
    return std::ranges::any_of(classes, [&](std::string_view c) { return class_name.find(c) != class_name.npos; });
}

bool shows_companion_site(std::string_view title)
{
    std::string lowered(title);
    std::ranges::transform(lowered, lowered.begin(), [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; });
    return std::ranges::any_of(markers, [&](std::string_view m) { return lowered.find(m) != std::string::npos; });
}

}
