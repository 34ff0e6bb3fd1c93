#pragma once

#include "core/json.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace mipo {

// The window in front and the process that owns it, as one platform file finds them.
struct ForegroundProcess {
    uint64_t window = 0; // the native window handle
    uint32_t pid = 0;
    std::string executable_path; // UTF-8
};

// Platform: the foreground window's process, or nothing when there is no foreground window, it
// belongs to this process, or its process or path cannot be read. Never throws.
std::optional<ForegroundProcess> find_foreground_process();

// Platform: the application's icon as Base64 PNG text (or a whole data address), or nothing.
std::optional<std::string> extract_icon(ForegroundProcess const& process);

// get_foreground_app: {name, iconDataUrl} of the application in front, or null. It never fails
// and logs nothing.
Json get_foreground_app();

}
