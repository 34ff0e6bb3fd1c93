/*
 * Joins one platform backend to the page and its handlers. Window callbacks and cursor moves
 * become script events, while bridge requests go to the request handler and their reply text back
 * to the backend. Choices from pop-up and tray menus meet in chosen(). Backend callbacks capture
 * this object, so it must outlive them, and run() creates the window before it calls on_ready.
 */
#include "shell/shell.hpp"

#include "core/bridge.hpp"
#include "shell/app_handle.hpp"

#include <algorithm>
#include <cmath>

namespace mipo {

Shell::Shell(std::unique_ptr<ShellBackend> backend)
    : m_backend(std::move(backend))
    , m_cursor_watch(*m_backend, [this](std::optional<Position> at) {
        send_event("cursor", at ? Json { { "x", at->x }, { "y", at->y } } : Json(nullptr));
    })
{
}

Shell::~Shell()
{
    // The keeper's thread outlives the shell: from here on it finds nothing to post to.
    empty_app_handle(*this);
    // The icons go before the backend that made them, and both while the handlers their callbacks
    // reach through this object still exist.
    m_trays.clear();
    m_backend.reset();
}

void Shell::set_request_handler(RequestHandler handler) { m_on_request = std::move(handler); }

int Shell::run(std::function<void()> on_ready)
{
    m_backend->create_window({
        .on_request = [this](std::string_view request) { return m_on_request ? m_on_request(request) : std::string(); },
        .on_moved =
            [this](Position at) {
                send_event("moved", { { "x", at.x }, { "y", at.y } });
            },
        .on_focus = [this](bool focused) { send_event("focus", focused); },
        .on_window_closed = [this] { quit(0); },
    });
    on_ready();
    // A window closed before this point has already called quit(), so the loop must not start: its
    // stop request came too early to end it.
    if (!m_quitting)
        m_backend->run_loop();
    return m_exit_code;
}

void Shell::post(std::function<void()> task) { m_backend->post(std::move(task)); }

void Shell::exit(int code)
{
    // The request goes through the loop so that the command answering it returns first.
    post([this, code] { quit(code); });
}

void Shell::quit(int code)
{
    // The first code wins: after quit(3), a window close calling quit(0) leaves the exit code at
    // 3.
    if (m_quitting)
        return;
    m_exit_code = code;
    m_quitting = true;
    m_backend->stop_loop();
}

bool Shell::set_size(Size logical)
{
    auto fits = [](double side) { return std::isfinite(side) && side >= 1 && side <= max_window_side; };
    if (!fits(logical.width) || !fits(logical.height))
        return false;
    m_backend->set_size(logical);
    return true;
}

void Shell::set_menu_handler(MenuHandler handler) { m_on_menu = std::move(handler); }

void Shell::popup_menu(std::shared_ptr<NativeMenu> menu)
{
    menu->opening();
    // The callback holds its own reference, so the menu lives as long as a choice may still
    // arrive. The menu must not be null.
    m_backend->popup_menu(menu, [this, menu](uint32_t tag) { chosen(menu, tag); });
}

// A chosen item of any menu: a check item turns its mark over, then the handler runs.
void Shell::chosen(std::shared_ptr<NativeMenu> const& menu, uint32_t tag)
{
    auto id = menu->activate(tag);
    if (!id)
        return;
    // Every icon is told, since several may share this menu, and before the handler runs, which
    // may change menus or icons itself.
    menus_changed();
    if (m_on_menu)
        m_on_menu(*id);
}

void Shell::menus_changed()
{
    for (auto& tray : m_trays)
        tray->menu_changed();
}

TrayBackend* Shell::find_tray(std::string_view id)
{
    auto it = std::ranges::find_if(m_trays, [&](auto const& tray) { return tray->state().id == id; });
    return it == m_trays.end() ? nullptr : it->get();
}

bool Shell::add_tray(TrayIconState state, std::function<void()> on_left_click)
{
    if (find_tray(state.id))
        return false;
    // The icon's menu is looked up when it is used: the page may give the icon another one.
    auto menu_of = [this, id = state.id] {
        auto* tray = find_tray(id);
        return tray ? tray->state().menu : nullptr;
    };
    // A menu the program shows reaches chosen() through popup_menu(); one the system shows reports
    // its tag straight to it.
    TrayBackend::Handlers handlers {
        .on_activate = std::move(on_left_click),
        .on_context_menu =
            [this, menu_of] {
                if (auto menu = menu_of())
                    popup_menu(menu);
            },
        .on_menu_item =
            [this, menu_of](uint32_t tag) {
                if (auto menu = menu_of())
                    chosen(menu, tag);
            },
    };
    m_trays.push_back(m_backend->make_tray(std::move(state), std::move(handlers)));
    return true;
}

std::optional<TrayIconState> Shell::tray(std::string_view id)
{
    auto* tray = find_tray(id);
    return tray ? std::optional(tray->state()) : std::nullopt;
}

bool Shell::update_tray(TrayIconState state)
{
    auto* tray = find_tray(state.id);
    if (tray)
        tray->update(std::move(state));
    return tray != nullptr;
}

bool Shell::remove_tray(std::string_view id)
{
    // The page's entry goes along with the icon, so its number does not outlive it. When
    // close_resource() calls, that entry is already taken.
    if (auto handle = m_resources.id_of_tray(id))
        m_resources.take(*handle);
    return std::erase_if(m_trays, [&](auto const& tray) { return tray->state().id == id; }) > 0;
}

bool Shell::close_resource(uint32_t id)
{
    auto resource = m_resources.take(id);
    if (!resource)
        return false;
    // The taken entry stays in a local, which keeps the id string alive while remove_tray()
    // compares against it.
    if (auto const* tray = std::get_if<TrayHandle>(&*resource))
        remove_tray(tray->id);
    return true;
}

void Shell::send_event(std::string_view event, Json const& payload)
{
    // m_events is not consulted here: each call becomes script for the document, whether or not
    // the page listens.
    m_backend->evaluate_script(script_for_event(event, payload));
}

}
