#pragma once

#include "shell/shell_backend.hpp"

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mipo {

// The pet window as the fake shows it. Positions and sizes are physical pixels, as a backend
// reports them; set_position and set_size take logical ones and scale them.
struct FakeWindow {
    std::string title = "Zindra Mipo";
    std::optional<std::string> theme = "dark";
    double scale_factor = 2;
    Position inner_position { 212, 148 };
    Position outer_position { 200, 100 };
    Size inner_size { 318, 452 };
    Size outer_size { 342, 512 };
    Position webview_position { 0, 0 };
    Size webview_size { 318, 452 };
    bool always_on_top = true;
    bool decorated = false;
    bool enabled = true;
    bool focused = false;
    bool fullscreen = false;
    bool maximized = false;
    bool minimized = false;
    bool resizable = false;
    bool visible = true;
    bool ignores_cursor = false;
    bool exists = true;
};

class FakeBackend;

// A tray icon held in memory: it keeps the state the shell gives it and counts the menu changes
// it is told of. It leaves the backend's list of icons when the shell drops it.
class FakeTray final : public TrayBackend {
public:
    FakeTray(FakeBackend& backend, TrayIconState state, Handlers handlers);
    ~FakeTray() override;
    FakeTray(FakeTray const&) = delete;
    FakeTray& operator=(FakeTray const&) = delete;

    TrayIconState const& state() const override { return m_state; }
    void update(TrayIconState state) override;
    void menu_changed() override { ++m_menu_changes; }

    Handlers const& handlers() const { return m_handlers; }
    int updates() const { return m_updates; }
    int menu_changes() const { return m_menu_changes; }

private:
    FakeBackend& m_backend;
    TrayIconState m_state;
    Handlers m_handlers;
    int m_updates = 0;
    int m_menu_changes = 0;
};

// A shell backend held in memory, so the shell front and every command can be driven without a
// display. It answers from state the test sets, records each call that changes something (as
// JSON arrays such as ["set_position", 10, 20], in the order made), keeps posted tasks until the
// test runs them, and records the scripts meant for the page.
class FakeBackend final : public ShellBackend {
public:
    FakeBackend();

    FakeWindow window;
    std::vector<Monitor> monitor_list;
    std::optional<size_t> current_monitor_index = 0;
    std::optional<size_t> primary_monitor_index = 0;
    Position cursor { 640, 360 };

    Json calls = Json::array();
    std::vector<std::string> scripts;
    std::deque<std::function<void()>> tasks;
    // The repeating timers that still run, with their periods; tick_timers() fires each once.
    std::vector<std::pair<std::chrono::milliseconds, std::function<bool()>>> timers;
    void tick_timers();
    bool loop_stopped = false;
    std::optional<ShellEvents> events;

    // Every menu popped up, oldest first; choose() picks an item of the newest.
    std::vector<std::shared_ptr<NativeMenu>> popups;
    // Runs the tasks posted so far and those they post in turn; answers how many ran.
    size_t run_posted();
    // Chooses the item with the tag in the newest pop-up menu; false when none was shown.
    bool choose(uint32_t tag);
    // The tray icons the shell shows now, oldest first.
    std::vector<FakeTray*> const& trays() const { return m_trays; }
    FakeTray* tray(std::string_view id) const;
    // Every state a tray icon was made or updated with, in order.
    std::vector<TrayIconState> tray_history;

    void create_window(ShellEvents events) override;
    void run_loop() override;
    void stop_loop() override;
    void post(std::function<void()> task) override;
    void repeat(std::chrono::milliseconds period, std::function<bool()> tick) override;
    void evaluate_script(std::string const& script) override;

    std::string title() override { return window.title; }
    std::optional<std::string> theme() override { return window.theme; }
    double scale_factor() override { return window.scale_factor; }
    Position inner_position() override { return window.inner_position; }
    Position outer_position() override { return window.outer_position; }
    Size inner_size() override { return window.inner_size; }
    Size outer_size() override { return window.outer_size; }
    std::optional<Monitor> current_monitor() override { return monitor_at(current_monitor_index); }
    std::optional<Monitor> primary_monitor() override { return monitor_at(primary_monitor_index); }
    std::vector<Monitor> monitors() override { return monitor_list; }
    Position cursor_position() override { return cursor; }
    bool is_always_on_top() override { return window.always_on_top; }
    bool is_decorated() override { return window.decorated; }
    bool is_enabled() override { return window.enabled; }
    bool is_focused() override { return window.focused; }
    bool is_fullscreen() override { return window.fullscreen; }
    bool is_maximized() override { return window.maximized; }
    bool is_minimized() override { return window.minimized; }
    bool is_resizable() override { return window.resizable; }
    bool is_visible() override { return window.visible; }
    Position webview_position() override { return window.webview_position; }
    Size webview_size() override { return window.webview_size; }
    uint64_t native_handle() override { return window.exists ? 0x3a00007 : 0; }
    bool has_window() override { return window.exists; }

    void show() override;
    void hide() override;
    void close() override;
    void set_focus() override;
    void set_position(Position logical) override;
    void set_size(Size logical) override;
    void set_always_on_top(bool on) override;
    void set_ignore_cursor_events(bool ignore) override;
    void start_dragging() override;
    void toggle_maximize() override;
    void raise_without_activating() override;

    void popup_menu(std::shared_ptr<NativeMenu> menu, std::function<void(uint32_t tag)> on_chosen) override;
    std::unique_ptr<TrayBackend> make_tray(TrayIconState state, TrayBackend::Handlers handlers) override;

private:
    friend class FakeTray;

    std::optional<Monitor> monitor_at(std::optional<size_t> index) const;

    std::function<void(uint32_t tag)> m_on_popup_chosen;
    std::vector<FakeTray*> m_trays;
};

}
