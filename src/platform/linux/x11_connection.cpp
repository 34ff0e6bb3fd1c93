/*
 * Wraps an xcb connection in blocking calls: each query sends one request, waits for its reply and
 * turns a failure into an empty or false result. The reply helper takes both the answer and the
 * error of a request, so neither outlives the call. Atom numbers are cached per connection, while
 * window state is asked for anew each time. this_thread_x keeps one connection per thread and
 * replaces it once ok() turns false.
 */
#include "platform/linux/x11_connection.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <type_traits>

namespace mipo {

namespace {

template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

// Every request asks for its error too: an error nobody asks for waits in the event queue, which
// nothing reads on these connections, for as long as the connection lives.
template <typename Fetch> auto reply(Fetch fetch)
{
    // A failed request leaves the reply null, so callers test only that and the error's details
    // are dropped.
    xcb_generic_error_t* error = nullptr;
    auto* raw = fetch(&error);
    std::free(error);
    return Reply<std::remove_pointer_t<decltype(raw)>>(raw, &std::free);
}

}

XConnection::XConnection()
{
    int screen_number = 0;
    m_connection = xcb_connect(nullptr, &screen_number);
    // xcb_connect returns an object even on failure, so the destructor still has one to release;
    // m_root stays 0 and ok() is false.
    if (xcb_connection_has_error(m_connection))
        return;
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    // The display string picks the screen: ":0.1" gives screen_number 1, so the iterator steps
    // once.
    for (int i = 0; i < screen_number && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (screens.rem)
        m_root = screens.data->root;
}

XConnection::~XConnection() { xcb_disconnect(m_connection); }

bool XConnection::ok() const { return m_root && !xcb_connection_has_error(m_connection); }

xcb_atom_t XConnection::atom(std::string_view name)
{
    auto known = std::ranges::find(m_atoms, name, &std::pair<std::string, xcb_atom_t>::first);
    if (known != m_atoms.end())
        return known->second;
    // The 0 turns only_if_exists off, so the server creates an unknown name. An atom keeps its
    // number as long as the server runs, so cached ones need no refresh.
    auto cookie = xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(name.size()), name.data());
    auto answer = reply([&](auto error) { return xcb_intern_atom_reply(m_connection, cookie, error); });
    xcb_atom_t value = answer ? answer->atom : xcb_atom_t { XCB_ATOM_NONE };
    // A failure is not cached, so the next call asks again.
    if (value != XCB_ATOM_NONE)
        m_atoms.emplace_back(name, value);
    return value;
}

std::vector<uint32_t> XConnection::items(xcb_window_t window, xcb_atom_t property, xcb_atom_t type, uint32_t max_items)
{
    auto cookie = xcb_get_property(m_connection, 0, window, property, type, 0, max_items);
    auto answer = reply([&](auto error) { return xcb_get_property_reply(m_connection, cookie, error); });
    if (!answer || answer->type != type || answer->format != 32)
        return {};
    auto const* data = static_cast<uint32_t const*>(xcb_get_property_value(answer.get()));
    // The value's length is in bytes: 12 bytes make 3 items.
    return { data, data + xcb_get_property_value_length(answer.get()) / 4 };
}

std::optional<uint32_t> XConnection::item(xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
{
    auto values = items(window, property, type, 1);
    return values.empty() ? std::nullopt : std::optional(values.front());
}

std::optional<std::string> XConnection::bytes(
    xcb_window_t window, xcb_atom_t property, xcb_atom_t type, uint32_t max_bytes)
{
    // The request counts in 4-byte units, so the limit is rounded up: for max_bytes 10 it asks for
    // 3 units, and the min below cuts a 12-byte answer back to 10.
    auto cookie = xcb_get_property(m_connection, 0, window, property, type, 0, (max_bytes + 3) / 4);
    auto answer = reply([&](auto error) { return xcb_get_property_reply(m_connection, cookie, error); });
    if (!answer || answer->type == XCB_ATOM_NONE || answer->format != 8)
        return std::nullopt;
    auto const* data = static_cast<char const*>(xcb_get_property_value(answer.get()));
    auto length = std::min<uint32_t>(xcb_get_property_value_length(answer.get()), max_bytes);
    return std::string(data, length);
}

bool XConnection::is_viewable(xcb_window_t window)
{
    auto cookie = xcb_get_window_attributes(m_connection, window);
    auto answer = reply([&](auto error) { return xcb_get_window_attributes_reply(m_connection, cookie, error); });
    return answer && answer->map_state == XCB_MAP_STATE_VIEWABLE;
}

void XConnection::send_root_message(xcb_window_t window, xcb_atom_t type, std::initializer_list<uint32_t> data)
{
    xcb_client_message_event_t event;
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    // A format 32 message carries exactly five values; extra ones are dropped and missing ones
    // stay 0 from the memset.
    std::ranges::copy(data.begin(), data.begin() + std::min<size_t>(data.size(), 5), event.data.data32);
    // Checked, so that an error (the window just vanished) is answered here and never queued.
    std::free(xcb_request_check(m_connection,
        xcb_send_event_checked(m_connection, 0, m_root,
            XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
            reinterpret_cast<char const*>(&event))));
}

XConnection* this_thread_x()
{
    thread_local std::unique_ptr<XConnection> connection;
    // Replacing a broken connection destroys the old one, so a pointer from an earlier call must
    // not be kept across calls. While the display is unreachable, each call tries to connect
    // again.
    if (!connection || !connection->ok())
        connection = std::make_unique<XConnection>();
    return connection->ok() ? connection.get() : nullptr;
}

}
