#pragma once

#include "core/json.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace mipo {

// The name an application is shown by: the last component of its executable's path without the
// part from its last '.' onward ("my.tool.exe" gives "my.tool"). A component whose only '.' is
// its first character, and "..", are kept whole; a path without a last component gives "app".
// Both '/' and '\\' separate components, so the same rule serves every system.
std::string file_stem(std::string_view path);

// Another copy of this program in front is not reported: its stem is the package name in any
// letter case.
bool is_own_executable(std::string_view stem);

// The icon as a data address: text that already is one is kept, Base64 PNG text gets the prefix.
std::string icon_data_url(std::string_view icon_text);

// The answer of get_foreground_app for an executable path and its extracted icon: null when
// the program itself is in front or there is no icon.
Json foreground_answer(std::string_view executable_path, std::optional<std::string> const& icon_text);

}
