#pragma once

#include "shell/geometry.hpp"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace mipo {

class ShellBackend;

// Tells the page where the pointer is whenever it moves, so that the page's 50 ms polls need not
// ask the host while the pointer rests: at rest the watch costs a read of the cursor each period
// here and nothing in the page. The page asks once (read()), which starts the watch; from then on
// a move reaches it as a report at the next period, so a moving pointer costs the page no more
// than its own polls did. While the window is not shown the watch stops and says so with an
// empty report; the page's next question starts it again.
class CursorWatch {
public:
    // The page's poll interval: a shorter one would report faster than the page reads, and each
    // read here costs a round trip to the display server.
    static constexpr std::chrono::milliseconds period { 50 };

    using Report = std::function<void(std::optional<Position> cursor)>;

    CursorWatch(ShellBackend& backend, Report report);
    ~CursorWatch();
    CursorWatch(CursorWatch const&) = delete;
    CursorWatch& operator=(CursorWatch const&) = delete;

    // The pointer's position for the page, which from now on hears of every move while shown.
    Position read();

private:
    bool tick();

    ShellBackend& m_backend;
    Report m_report;
    // The backend's timer may fire after the watch is gone; it then finds this expired.
    std::shared_ptr<CursorWatch*> m_self;
    bool m_running = false;
    Position m_told;
};

}
