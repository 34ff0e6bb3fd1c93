#pragma once

#include <span>
#include <string_view>

namespace mipo {

// The operations the pet window may call through the bridge. Names are compared byte for byte;
// the list never changes while the program runs.
std::span<const std::string_view> access_list();
bool is_allowed(std::string_view operation);

}
