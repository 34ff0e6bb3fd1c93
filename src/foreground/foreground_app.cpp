/*
 * Builds the JSON answer for the application in front from its executable path and icon text,
 * using the path's stem both as the shown name and to recognise this program itself.
 */
#include "foreground/foreground_app.hpp"

#include "core/identity.hpp"

#include <algorithm>

namespace mipo {

std::string file_stem(std::string_view path)
{
    auto slash = path.find_last_of("/\\");
    std::string_view component = slash == path.npos ? path : path.substr(slash + 1);
    if (component.empty())
        return "app";
    auto dot = component.rfind('.');
    // For ".." the last dot is at index 1, so without its own test it would be cut to ".".
    if (dot == component.npos || dot == 0 || component == "..")
        return std::string(component);
    return std::string(component.substr(0, dot));
}

bool is_own_executable(std::string_view stem)
{
    // Folds only A to Z, whatever the locale; other bytes must match exactly.
    auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
    return std::ranges::equal(stem, identity.package_name, [&](char a, char b) { return lower(a) == lower(b); });
}

std::string icon_data_url(std::string_view icon_text)
{
    if (icon_text.starts_with("data:"))
        return std::string(icon_text);
    return "data:image/png;base64," + std::string(icon_text);
}

Json foreground_answer(std::string_view executable_path, std::optional<std::string> const& icon_text)
{
    std::string name = file_stem(executable_path);
    if (is_own_executable(name) || !icon_text)
        return nullptr;
    return Json { { "name", name }, { "iconDataUrl", icon_data_url(*icon_text) } };
}

}
