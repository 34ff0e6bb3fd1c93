/*
 * Answers a question about the pointer at once and keeps a repeating backend timer going while the
 * window is shown. Both paths record the last position told, so a tick reports only a change.
 */
#include "shell/cursor_watch.hpp"

#include "shell/shell_backend.hpp"

namespace mipo {

static bool same(Position a, Position b) { return a.x == b.x && a.y == b.y; }

CursorWatch::CursorWatch(ShellBackend& backend, Report report)
    : m_backend(backend)
    , m_report(std::move(report))
    , m_self(std::make_shared<CursorWatch*>(this))
{
}

CursorWatch::~CursorWatch() = default;

Position CursorWatch::read()
{
    auto at = m_backend.cursor_position();
    m_told = at;
    // The flag keeps repeated questions from starting a second timer.
    if (!m_running && m_backend.has_window() && m_backend.is_visible()) {
        m_running = true;
        std::weak_ptr<CursorWatch*> self = m_self;
        m_backend.repeat(period, [self] {
            auto watch = self.lock();
            return watch && (*watch)->tick();
        });
        // The first report tells the page that moves will reach it from now on.
        m_report(at);
    }
    return at;
}

bool CursorWatch::tick()
{
    if (!m_backend.has_window() || !m_backend.is_visible()) {
        // Cleared so that a later read() can start a new timer, as returning false ends this one.
        m_running = false;
        m_report(std::nullopt);
        return false;
    }
    auto at = m_backend.cursor_position();
    if (!same(at, m_told)) {
        m_told = at;
        m_report(at);
    }
    return true;
}

}
