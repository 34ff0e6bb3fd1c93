#pragma once

#include "shell/geometry.hpp"

#include <optional>
#include <vector>

namespace mipo {

// The monitor a window is on: the first that holds the window's centre, else the one that shares
// the largest area with it (the first of equals), else none. The monitors and the window are in
// the same pixels; a monitor's right and bottom edges lie outside it.
std::optional<Monitor> monitor_of_window(std::vector<Monitor> const& monitors, Position position, Size size);

}
