#include "site/site_server.hpp"

#include "platform/system_callback.hpp"
#include "site/account_api.hpp"
#include "site/loadout_api.hpp"
#include "site/request_guard.hpp"
#include "site/site_pages.hpp"

#include <sodium.h>
#include <sys/socket.h>

#include <atomic>
#include <stdexcept>
#include <string>

namespace mipo::site {

namespace {

constexpr std::size_t max_body_bytes = 16 * 1024;
// Threads beyond the held requests, so held ones never keep a pet's save or a page from an answer.
constexpr std::size_t spare_threads = 64;

// Hands the server's connections to the shared pool. The pool outlives the servers and is
// stopped by SiteServer::stop, so the server's own shutdown has nothing to do.
class PoolQueue : public httplib::TaskQueue {
public:
    explicit PoolQueue(ConnectionPool& pool)
        : m_pool(pool)
    {
    }
    void enqueue(std::function<void()> task) override { m_pool.run(std::move(task)); }
    void shutdown() override { }

private:
    ConnectionPool& m_pool;
};

std::filesystem::path open_data_folder(std::filesystem::path const& folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        throw std::runtime_error("cannot make the data folder " + folder.string() + ": " + error.message());
    return folder / "mipo-site.sqlite3";
}

}

struct SiteServer::Listener {
    httplib::Server server;
    int socket = -1;
    std::thread thread;
    std::atomic<bool> ended = false;
};

void serve_site(httplib::Server& server, SiteContext& context, std::span<const AssetEntry> assets)
{
    server.set_payload_max_length(max_body_bytes);
    server.set_pre_routing_handler([&origins = context.origins](auto const& request, auto& response) {
        return guard_request(origins, request, response);
    });
    // A failing handler (the database, most likely) answers 500 and tells nothing more.
    server.set_exception_handler(
        [](auto const&, auto& response, std::exception_ptr) { answer_error(response, 500, "internal error"); });
    add_loadout_api(server, context);
    add_account_api(server, context);
    add_site_pages(server, assets);
}

SiteServer::SiteServer(
    SiteOptions const& options, std::filesystem::path const& data_folder, std::span<const AssetEntry> assets)
    : m_options(options)
    , m_assets(assets)
    , m_store(open_data_folder(data_folder))
    , m_hub(options.max_held)
    , m_pool(options.max_held + spare_threads)
{
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium cannot start");
}

SiteServer::~SiteServer() { stop(); }

std::unique_ptr<SiteServer::Listener> SiteServer::make_listener()
{
    auto listener = std::make_unique<Listener>();
    auto& server = listener->server;
    server.new_task_queue = [this] { return new PoolQueue(m_pool); };
    // Replaces httplib's own socket options (which only set SO_REUSEADDR) to learn the socket,
    // whose listen backlog start() raises.
    server.set_socket_options([socket = &listener->socket](int fd) {
        int on = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        *socket = fd;
    });
    server.set_read_timeout(m_options.slow_client);
    server.set_write_timeout(m_options.slow_client);
    // One request per connection: an idle kept-alive connection would hold its thread for nothing
    // while saves and pages queue behind it. On the loopback a new connection costs next to nothing.
    server.set_keep_alive_max_count(1);
    return listener;
}

int SiteServer::start()
{
    auto v4 = make_listener();
    int port = m_options.port;
    if (port == 0)
        port = v4->server.bind_to_any_port("127.0.0.1");
    else if (!v4->server.bind_to_port("127.0.0.1", port))
        port = -1;
    if (port <= 0)
        throw std::runtime_error("cannot listen on 127.0.0.1 port " + std::to_string(m_options.port));
    m_listeners.push_back(std::move(v4));
    // A system without IPv6 is served on 127.0.0.1 alone.
    if (auto v6 = make_listener(); v6->server.bind_to_port("::1", port))
        m_listeners.push_back(std::move(v6));

    m_origins = std::make_unique<SiteOrigins>(port);
    m_context = std::make_unique<SiteContext>(
        SiteContext { .store = m_store, .hub = m_hub, .origins = *m_origins, .hold_cap = m_options.hold_cap });
    for (auto& listener : m_listeners) {
        serve_site(listener->server, *m_context, m_assets);
        // httplib listens with a backlog of five; a burst of pets and pages connecting at once
        // would see refused connections. Listening again only changes the backlog.
        if (listener->socket >= 0)
            ::listen(listener->socket, SOMAXCONN);
        listener->thread = std::thread([listener = listener.get()] {
            run_system_callback([listener] { listener->server.listen_after_bind(); });
            listener->ended = true;
        });
        // httplib's stop() does nothing before its loop has begun, and that loop would then wait
        // for connections for ever: stopping is possible only once it runs (or has ended).
        while (!listener->server.is_running() && !listener->ended)
            std::this_thread::yield();
    }
    return port;
}

void SiteServer::stop()
{
    for (auto& listener : m_listeners)
        listener->server.stop();
    m_hub.stop();
    for (auto& listener : m_listeners)
        if (listener->thread.joinable())
            listener->thread.join();
    m_pool.stop();
    m_listeners.clear();
}

}
