#pragma once

#include "core/assets.hpp"
#include "site/connection_pool.hpp"
#include "site/device_store.hpp"
#include "site/loadout_hub.hpp"
#include "site/site_context.hpp"
#include "site/site_options.hpp"
#include "site/site_origins.hpp"

#include <httplib.h>

#include <memory>
#include <span>
#include <thread>
#include <vector>

namespace mipo::site {

// How the service answers a request, apart from its sockets: the body limit, the guard, the
// APIs and the pages. SiteServer sets up each listener with it; the fuzz target drives it in
// process, without a socket.
void serve_site(httplib::Server& server, SiteContext& context, std::span<const AssetEntry> assets);

// The whole service: the store, the hub of held requests and one HTTP server on each loopback
// address, all sharing one pool of connection threads.
class SiteServer {
public:
    // Opens the database in the data folder; throws std::runtime_error when it cannot.
    SiteServer(
        SiteOptions const& options, std::filesystem::path const& data_folder, std::span<const AssetEntry> assets);
    ~SiteServer();
    SiteServer(SiteServer const&) = delete;
    SiteServer& operator=(SiteServer const&) = delete;

    // Binds 127.0.0.1 (required) and ::1 (when the system has IPv6) and starts serving; gives the
    // port. Throws std::runtime_error when the port cannot be had.
    int start();
    // Stops listening, answers every held request and waits for the connection threads. Idempotent.
    void stop();

    std::size_t held_requests() const { return m_hub.held(); }

private:
    struct Listener;
    std::unique_ptr<Listener> make_listener();

    SiteOptions m_options;
    std::span<const AssetEntry> m_assets;
    DeviceStore m_store;
    LoadoutHub m_hub;
    ConnectionPool m_pool;
    std::unique_ptr<SiteOrigins> m_origins;
    std::unique_ptr<SiteContext> m_context;
    std::vector<std::unique_ptr<Listener>> m_listeners;
};

}
