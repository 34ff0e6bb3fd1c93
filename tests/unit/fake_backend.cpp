/*
 * Stands in for the windowing system so the shell can be driven by a test. The calls that act on
 * the window append an entry to `calls`, and those with a lasting effect also change the `window`
 * fields that the getters read back, so a test can check both the request and its result. Posted
 * tasks and timers wait in their containers until run_loop(), run_posted() or tick_timers() runs
 * them on the caller's stack. A FakeTray enters itself in the backend's m_trays when made and
 * leaves it when destroyed, so the backend has to outlive its trays.
 */
#include "fake_backend.hpp"

#include <algorithm>

namespace mipo {

FakeTray::FakeTray(FakeBackend& backend, TrayIconState state, Handlers handlers)
    : m_backend(backend)
    , m_state(std::move(state))
    , m_handlers(std::move(handlers))
{
    m_backend.m_trays.push_back(this);
    // The member is recorded because the parameter has already been moved from.
    m_backend.tray_history.push_back(m_state);
}

FakeTray::~FakeTray() { std::erase(m_backend.m_trays, this); }

void FakeTray::update(TrayIconState state)
{
    m_state = std::move(state);
    ++m_updates;
    m_backend.tray_history.push_back(m_state);
}

FakeBackend::FakeBackend()
    : monitor_list {
        { "left", { 0, 0 }, { 1920, 1080 }, 1 },
        { "right", { 1920, 0 }, { 2560, 1440 }, 2 },
    }
{
}

size_t FakeBackend::run_posted()
{
    size_t ran = 0;
    while (!tasks.empty()) {
        // The task leaves the queue before it runs, so one that drains the queue itself cannot run
        // a second time.
        auto task = std::move(tasks.front());
        tasks.pop_front();
        task();
        ++ran;
    }
    return ran;
}

bool FakeBackend::choose(uint32_t tag)
{
    if (!m_on_popup_chosen)
        return false;
    m_on_popup_chosen(tag);
    return true;
}

FakeTray* FakeBackend::tray(std::string_view id) const
{
    auto it = std::ranges::find_if(m_trays, [&](FakeTray const* tray) { return tray->state().id == id; });
    return it == m_trays.end() ? nullptr : *it;
}

void FakeBackend::create_window(ShellEvents shell_events)
{
    calls.push_back(Json::array({ "create_window" }));
    events = std::move(shell_events);
}

// The loop of a real backend dispatches until it is stopped; here it runs what was posted.
void FakeBackend::run_loop()
{
    calls.push_back(Json::array({ "run_loop" }));
    // The flag is checked before each task: one that calls stop_loop() leaves the later ones
    // queued. An empty queue also ends the loop, so a test does not hang.
    while (!loop_stopped && !tasks.empty()) {
        auto task = std::move(tasks.front());
        tasks.pop_front();
        task();
    }
}

void FakeBackend::stop_loop()
{
    calls.push_back(Json::array({ "stop_loop" }));
    loop_stopped = true;
}

void FakeBackend::post(std::function<void()> task) { tasks.push_back(std::move(task)); }

void FakeBackend::repeat(std::chrono::milliseconds period, std::function<bool()> tick)
{
    timers.emplace_back(period, std::move(tick));
}

void FakeBackend::tick_timers()
{
    // A tick that answers false is dropped. A tick must not call repeat(), which would grow the
    // vector during this pass.
    std::erase_if(timers, [](auto& timer) { return !timer.second(); });
}

void FakeBackend::evaluate_script(std::string const& script) { scripts.push_back(script); }

void FakeBackend::show()
{
    calls.push_back(Json::array({ "show" }));
    window.visible = true;
}

void FakeBackend::hide()
{
    calls.push_back(Json::array({ "hide" }));
    window.visible = false;
}

void FakeBackend::close()
{
    calls.push_back(Json::array({ "close" }));
    window.visible = false;
}

void FakeBackend::set_focus()
{
    calls.push_back(Json::array({ "set_focus" }));
    window.focused = true;
}

void FakeBackend::set_position(Position logical)
{
    calls.push_back(Json::array({ "set_position", logical.x, logical.y }));
    // The inner position moves by the same distance as the outer one, which keeps the frame's
    // offset. With the default window, (10, 20) becomes (20, 40) outside and (32, 88) inside,
    // still 12 and 48 apart.
    Position to { logical.x * window.scale_factor, logical.y * window.scale_factor };
    window.inner_position.x += to.x - window.outer_position.x;
    window.inner_position.y += to.y - window.outer_position.y;
    window.outer_position = to;
}

void FakeBackend::set_size(Size logical)
{
    calls.push_back(Json::array({ "set_size", logical.width, logical.height }));
    // The logical size is that of the content, and the frame's share stays: 100 x 200 gives 200 x
    // 400 inside and 224 x 460 outside, from 342 x 512.
    Size to { logical.width * window.scale_factor, logical.height * window.scale_factor };
    window.outer_size.width += to.width - window.inner_size.width;
    window.outer_size.height += to.height - window.inner_size.height;
    window.inner_size = to;
    window.webview_size = to;
}

void FakeBackend::set_always_on_top(bool on)
{
    calls.push_back(Json::array({ "set_always_on_top", on }));
    window.always_on_top = on;
}

void FakeBackend::set_ignore_cursor_events(bool ignore)
{
    calls.push_back(Json::array({ "set_ignore_cursor_events", ignore }));
    window.ignores_cursor = ignore;
}

void FakeBackend::start_dragging() { calls.push_back(Json::array({ "start_dragging" })); }

void FakeBackend::toggle_maximize()
{
    calls.push_back(Json::array({ "toggle_maximize" }));
    window.maximized = !window.maximized;
}

void FakeBackend::raise_without_activating() { calls.push_back(Json::array({ "raise_without_activating" })); }

void FakeBackend::popup_menu(std::shared_ptr<NativeMenu> menu, std::function<void(uint32_t tag)> on_chosen)
{
    calls.push_back(Json::array({ "popup_menu" }));
    popups.push_back(std::move(menu));
    m_on_popup_chosen = std::move(on_chosen);
}

std::unique_ptr<TrayBackend> FakeBackend::make_tray(TrayIconState state, TrayBackend::Handlers handlers)
{
    calls.push_back(Json::array({ "make_tray", state.id }));
    return std::make_unique<FakeTray>(*this, std::move(state), std::move(handlers));
}

std::optional<Monitor> FakeBackend::monitor_at(std::optional<size_t> index) const
{
    // An index past the list counts as no monitor.
    if (!index || *index >= monitor_list.size())
        return std::nullopt;
    return monitor_list[*index];
}

}
