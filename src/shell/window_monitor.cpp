/*
 * Picks the monitor a window belongs to: the first one that holds its centre, or else the one that
 * shares the largest area with it.
 */
#include "shell/window_monitor.hpp"

#include <algorithm>

namespace mipo {

namespace {

bool holds(Monitor const& m, Position p)
{
    // Far edges are outside: of two 1920-wide monitors side by side from 0, x = 1920 is in the
    // second alone.
    return p.x >= m.position.x && p.x < m.position.x + m.size.width && p.y >= m.position.y
        && p.y < m.position.y + m.size.height;
}

double shared_area(Monitor const& m, Position position, Size size)
{
    double width = std::min(m.position.x + m.size.width, position.x + size.width) - std::max(m.position.x, position.x);
    double height
        = std::min(m.position.y + m.size.height, position.y + size.height) - std::max(m.position.y, position.y);
    // Without both checks, two negative extents would multiply to a positive area.
    return width > 0 && height > 0 ? width * height : 0;
}

}

std::optional<Monitor> monitor_of_window(std::vector<Monitor> const& monitors, Position position, Size size)
{
    Position centre { position.x + size.width / 2, position.y + size.height / 2 };
    if (auto it = std::ranges::find_if(monitors, [&](Monitor const& m) { return holds(m, centre); });
        it != monitors.end())
        return *it;
    Monitor const* best = nullptr;
    double best_area = 0;
    for (auto const& m : monitors) {
        // A tie keeps the earlier monitor; zero overlap never wins, so nullopt can result.
        if (double area = shared_area(m, position, size); area > best_area) {
            best = &m;
            best_area = area;
        }
    }
    return best ? std::optional(*best) : std::nullopt;
}

}
