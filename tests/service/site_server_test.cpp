// The service over real loopback HTTP: a server of its own per test on a free port, with a data
// folder of its own.
#include "site/site_server.hpp"

#include "core/json.hpp"
#include "unit/temp_folder.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace mipo::site {
namespace {

// The default id in loadout_path, so requests that name no id all concern this one device.
constexpr char device[] = "mipo_0123456789abcdef0123456789abcdef";
// The two keys have the same length and differ only in content, so a refusal of the second cannot
// come from its shape.
std::string const key(64, 'a');
std::string const other_key(64, 'b');
// Tests that link a device look for these values afterwards (hue 200, form "arms", name "Bo"), so
// a change here has to be carried into their expectations.
constexpr char saved_body[] = R"({"hue":200,"size":1.1,"form":"arms","petName":"Bo"})";

// The defaults hold a request far longer than a test needs, so a test that wants a hold to run
// out, a cap to be reached or a slow client to be dropped passes its own smaller number.
SiteOptions options_with(std::chrono::milliseconds hold_cap = std::chrono::milliseconds(9000),
    std::size_t max_held = 1000, std::chrono::milliseconds slow_client = std::chrono::milliseconds(5000))
{
    // Port 0 lets the system pick a free port, and start() returns the number it picked. The data
    // folder stays empty here because Site hands its own folder to the server separately.
    return { .port = 0, .data_folder = {}, .hold_cap = hold_cap, .max_held = max_held, .slow_client = slow_client };
}

// One running service with the helpers that talk to it. Construction starts the server, so a test
// can send requests as soon as the object exists, and two Sites in one test share neither port nor
// folder.
class Site {
public:
    explicit Site(SiteOptions const& options = options_with())
        : server(options, folder.path, embedded_assets())
        , port(server.start())
    {
    }

    // Each request gets a new client, so a thread stuck in a held request does not share a
    // connection with the thread that is about to release it.
    httplib::Client client() const
    {
        // The numeric address also becomes the Host header, together with the port, and that is
        // one of the names the service accepts.
        httplib::Client client("127.0.0.1", port);
        // Longer than any hold here, so a held request is never cut off by the test's own client.
        client.set_read_timeout(std::chrono::seconds(30));
        return client;
    }

    httplib::Result get(std::string const& path, httplib::Headers headers = {}) const
    {
        return client().Get(path, headers);
    }
    httplib::Result put(std::string const& path, std::string const& body, httplib::Headers headers = {}) const
    {
        return client().Put(path, headers, body, "application/json");
    }

    // Holds the calling thread until this many requests wait in the service.
    void until_held(std::size_t count) const
    {
        // Waits for exactly this number, not for at least this number, so a caller has to count
        // every request that is being held at that moment.
        while (server.held_requests() != count)
            std::this_thread::yield();
    }

    // The order of these members matters: the server is built from the folder's path and the port
    // comes from the started server. Destruction runs the other way, so the folder outlives the
    // server that uses it.
    TempFolder folder;
    SiteServer server;
    int const port;
};

httplib::Headers bearer(std::string const& credential) { return { { "Authorization", "Bearer " + credential } }; }

// The id and the query go in unescaped, which lets a test send a malformed id just as it is
// written. loadout_path("timeout=0") ends in "/loadout?timeout=0", while an empty query leaves out
// the question mark too.
std::string loadout_path(std::string const& query = "", std::string const& id = device)
{
    return "/api/device/" + id + "/loadout" + (query.empty() ? "" : "?" + query);
}

Json body_of(httplib::Result const& result)
{
    EXPECT_TRUE(result);
    // The last argument turns a parse error into a discarded value instead of an exception. A
    // request that got no answer is recorded as a failure above and yields null.
    return result ? Json::parse(result->body, nullptr, false) : Json();
}

// The first save for a device ties it to `key`. The returned updatedAt serves as the version that
// tests pass on as `since` or compare later to show that nothing was written.
std::int64_t link_device(Site const& site, std::string const& body = saved_body)
{
    auto result = site.put(loadout_path(), body, bearer(key));
    EXPECT_EQ(result->status, 200);
    return body_of(result)["loadout"]["updatedAt"].get<std::int64_t>();
}

// Sends raw bytes on a new loopback connection and, unless told to keep it open, reads the whole
// answer. The receive limit only keeps a broken service from hanging the test.
class RawConnection {
public:
    explicit RawConnection(int port)
        : m_socket(::socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in address {};
        address.sin_family = AF_INET;
        // Socket addresses carry the port and the address in network byte order, hence htons here
        // and htonl below.
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        timeval limit { .tv_sec = 20, .tv_usec = 0 };
        // When nothing arrives for 20 seconds, recv returns -1, and that ends the loop in
        // answer().
        setsockopt(m_socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        if (::connect(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            throw std::runtime_error("cannot connect");
    }
    ~RawConnection() { ::close(m_socket); }
    // A copy would close the same descriptor a second time.
    RawConnection(RawConnection const&) = delete;
    RawConnection& operator=(RawConnection const&) = delete;

    // Without MSG_NOSIGNAL, writing to a connection the service has already closed would raise
    // SIGPIPE and end the whole test program.
    void send(std::string const& bytes) { ::send(m_socket, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
    std::string answer()
    {
        std::string text;
        char buffer[4096];
        // recv gives 0 once the service closes the connection and -1 on an error or timeout.
        // Either one ends the loop, and whatever arrived until then is returned.
        for (ssize_t n; (n = ::recv(m_socket, buffer, sizeof buffer, 0)) > 0;)
            text.append(buffer, static_cast<std::size_t>(n));
        return text;
    }

private:
    int m_socket;
};

// The head must end with a complete line, since the closing header and the blank line are appended
// directly. Asking for the connection to be closed is what lets answer() see the end without
// waiting for the receive limit.
std::string raw_request(int port, std::string const& head)
{
    RawConnection connection(port);
    connection.send(head + "Connection: close\r\n\r\n");
    return connection.answer();
}

TEST(SiteServer, AWaitingRequestIsAnsweredWhenItsLoadoutChanges)
{
    Site site;
    auto version = link_device(site);
    auto waiting = std::async(std::launch::async, [&] {
        return body_of(
            site.get(loadout_path("wait=1&since=" + std::to_string(version) + "&timeout=9000"), bearer(key)));
    });
    // The save must come after the request is waiting. If it came first, the request would find a
    // newer version and be answered at once, and the waking would go untested.
    site.until_held(1);
    site.put(loadout_path(), R"({"hue":100,"size":0.9,"form":"legs"})", bearer(key));
    auto answer = waiting.get();
    EXPECT_EQ(answer["linked"], true);
    EXPECT_EQ(answer["unchanged"], false);
    EXPECT_EQ(answer["loadout"]["hue"], 100);
    EXPECT_EQ(answer["loadout"]["size"], 0.9);
    EXPECT_EQ(answer["loadout"]["form"], "legs");
    EXPECT_GT(answer["loadout"]["updatedAt"].get<std::int64_t>(), version);
    // The second save has no petName, so the name stored by link_device must be gone as well: a
    // save replaces the name along with the loadout.
    EXPECT_FALSE(answer.contains("petName"));
}

TEST(SiteServer, AWaitingRequestEndsUnchangedAtTheHoldCap)
{
    Site site(options_with(std::chrono::milliseconds(50)));
    auto version = link_device(site);
    // The request asks for 9 s; the service's cap of 50 ms wins.
    auto answer
        = body_of(site.get(loadout_path("wait=1&since=" + std::to_string(version) + "&timeout=9000"), bearer(key)));
    EXPECT_EQ(answer["linked"], true);
    EXPECT_EQ(answer["unchanged"], true);
    // A hold that runs out still brings the current loadout and name, not just the flag.
    EXPECT_EQ(answer["loadout"]["updatedAt"], version);
    EXPECT_EQ(answer["petName"], "Bo");
}

TEST(SiteServer, ANewerLoadoutAnswersAtOnce)
{
    Site site;
    auto version = link_device(site);
    // None of these may wait: the first does not ask to, and the other two name an older version.
    // The last is the closest case, a `since` just one below the stored version.
    for (std::string const& query :
        { std::string(), std::string("wait=1&since=0&timeout=9000"), "wait=1&since=" + std::to_string(version - 1) }) {
        auto answer = body_of(site.get(loadout_path(query), bearer(key)));
        EXPECT_EQ(answer["loadout"]["updatedAt"], version) << query;
        // The field may be absent or false; only true fails.
        EXPECT_EQ(answer.value("unchanged", false), false) << query;
    }
}

TEST(SiteServer, AnUnlinkedDeviceIsHeldEvenWhenItAsksAtOnce)
{
    Site site;
    // No query is given, so it is the missing link alone that makes the service hold this request.
    auto immediate = std::async(std::launch::async, [&] { return body_of(site.get(loadout_path(), bearer(key))); });
    site.until_held(1);
    link_device(site);
    auto answer = immediate.get();
    EXPECT_EQ(answer["linked"], true);
    EXPECT_EQ(answer["loadout"]["form"], "arms");
    EXPECT_EQ(answer["petName"], "Bo");

    // The device is linked in the first service by now, so the unlinked answer needs a fresh one.
    // Its cap of 20 ms ends the hold quickly.
    Site quick(options_with(std::chrono::milliseconds(20)));
    auto unlinked = body_of(quick.get(loadout_path(), bearer(key)));
    EXPECT_EQ(unlinked["linked"], false);
    EXPECT_TRUE(unlinked["loadout"].is_null());
    // A page that must not wait asks with timeout=0.
    EXPECT_EQ(body_of(site.get(loadout_path("timeout=0", "mipo_another_device_0001"), bearer(key)))["linked"], false);
}

TEST(SiteServer, UnlinkingWakesTheWaitingPet)
{
    Site site;
    auto version = link_device(site);
    auto waiting = std::async(std::launch::async,
        [&] { return body_of(site.get(loadout_path("wait=1&since=" + std::to_string(version)), bearer(key))); });
    // The request has to be waiting before the device is removed, or the test would show a plain
    // read of an unlinked device instead of a wake-up.
    site.until_held(1);
    auto removed = site.client().Delete(std::string("/api/account/devices/") + device);
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->status, 204);
    auto answer = waiting.get();
    EXPECT_EQ(answer["linked"], false);
    EXPECT_TRUE(answer["loadout"].is_null());
    EXPECT_EQ(site.client().Delete(std::string("/api/account/devices/mipo_unknown_dev"))->status, 404);
}

TEST(SiteServer, OnlyTheFirstKeyOfADeviceIsLetIn)
{
    Site site;
    link_device(site);
    struct Case {
        char const* what;
        httplib::Headers headers;
    };
    // The cases run from no credential at all to one with the right scheme and length but the
    // wrong content.
    Case const cases[] = {
        { "no key", {} },
        { "another scheme", { { "Authorization", "Basic " + key } } },
        { "a short key", bearer(std::string(31, 'a')) },
        { "another key", bearer(other_key) },
    };
    for (auto const& [what, headers] : cases) {
        auto read = site.get(loadout_path("timeout=0"), headers);
        EXPECT_EQ(read->status, 401) << what;
        EXPECT_EQ(read->get_header_value("WWW-Authenticate"), "Bearer") << what;
        EXPECT_EQ(site.put(loadout_path(), R"({"hue":1,"size":1,"form":"blob"})", headers)->status, 401) << what;
    }
    // The refused saves carried hue 1, so reading 200 shows that none of them was stored.
    EXPECT_EQ(body_of(site.get(loadout_path(), bearer(key)))["loadout"]["hue"], 200);
}

TEST(SiteServer, MalformedRequestsAreRefusedAndChangeNothing)
{
    Site site;
    auto version = link_device(site);
    // In turn: too short, a different prefix, an escaped space, an escaped null byte, and 129
    // characters.
    std::string const malformed_ids[]
        = { "short", "jesm_cgpxh_snb", "mipo_with%20space_1", "mipo_%00_null_byte", std::string(129, 'x') };
    for (auto const& id : malformed_ids)
        EXPECT_EQ(site.get(loadout_path("", id), bearer(key))->status, 400) << id;
    // The numbers must be plain digits: letters, a sign, an exponent, a fraction and an empty
    // value are each refused, not rounded or read as 0.
    for (auto query : { "wait=1&since=abc", "wait=1&since=-1", "wait=1&since=1e3", "timeout=1.5", "timeout=" })
        EXPECT_EQ(site.get(loadout_path(query), bearer(key))->status, 400) << query;
    for (auto body : { "", "{", R"({"hue":400,"size":1,"form":"blob"})", R"({"hue":1,"size":1,"form":"wings"})" })
        EXPECT_EQ(site.put(loadout_path(), body, bearer(key))->status, 400) << body;
    // This body is well-formed JSON with valid hue, size and form, and the name alone makes it
    // more than 20000 bytes. The answer is 413 rather than 400, so size is told apart from bad
    // content.
    std::string huge = R"({"hue":1,"size":1,"form":"blob","petName":")" + std::string(20000, 'n') + "\"}";
    EXPECT_EQ(site.put(loadout_path(), huge, bearer(key))->status, 413);
    EXPECT_EQ(body_of(site.get(loadout_path(), bearer(key)))["loadout"]["updatedAt"], version);
}

TEST(SiteServer, OnlyTheLoopbackNamesOfThisPortAreServed)
{
    Site site;
    auto port = std::to_string(site.port);
    struct Case {
        std::string host_line;
        bool served;
    };
    // The port is part of the name, so "localhost" without it is refused. A foreign name that
    // resolves to this machine still arrives under its own name and is refused too.
    Case const cases[] = {
        { "Host: localhost:" + port + "\r\n", true },
        { "Host: 127.0.0.1:" + port + "\r\n", true },
        { "Host: [::1]:" + port + "\r\n", true },
        { "Host: rebound.example:" + port + "\r\n", false },
        { "Host: localhost\r\n", false },
        { "", false },
    };
    for (auto const& [host_line, served] : cases) {
        // The request is written by hand because the HTTP client would add a Host header of its
        // own, and the last case needs none at all.
        auto answer = raw_request(site.port, "GET /account HTTP/1.1\r\n" + host_line);
        // Both checks together pin the status to 200 or 403; a different error for a missing Host
        // would fail the second one.
        EXPECT_EQ(answer.starts_with("HTTP/1.1 200"), served) << host_line << answer.substr(0, 40);
        EXPECT_EQ(answer.starts_with("HTTP/1.1 403"), !served) << host_line;
    }
}

TEST(SiteServer, OnlyThePetAndTheSiteMayReadAcrossOrigins)
{
    Site site;
    auto version = link_device(site);
    auto site_origin = "http://localhost:" + std::to_string(site.port);
    for (auto const& origin :
        { std::string("mipo://localhost"), std::string("http://zindra-mipo.localhost"), site_origin }) {
        auto headers = bearer(key);
        headers.emplace("Origin", origin);
        auto read = site.get(loadout_path(), headers);
        EXPECT_EQ(read->status, 200) << origin;
        EXPECT_EQ(read->get_header_value("Access-Control-Allow-Origin"), origin);
        // Browsers send the preflight without the Authorization header, so it has to succeed with
        // no key.
        auto preflight = site.client().Options(loadout_path(), { { "Origin", origin } });
        EXPECT_EQ(preflight->status, 204) << origin;
        EXPECT_EQ(preflight->get_header_value("Access-Control-Allow-Origin"), origin);
        // Unless the preflight names this header, a browser will not send the real request with
        // its key.
        EXPECT_NE(preflight->get_header_value("Access-Control-Allow-Headers").find("Authorization"), std::string::npos);
    }
    // The last origin differs from the site's own only in the port, and browsers send "null" for
    // pages without a usable origin. The right key goes along each time, so the origin alone
    // causes the refusal.
    for (auto origin : { "http://evil.example", "null", "http://localhost:1" }) {
        auto headers = bearer(key);
        headers.emplace("Origin", origin);
        auto read = site.get(loadout_path(), headers);
        EXPECT_EQ(read->status, 403) << origin;
        EXPECT_FALSE(read->has_header("Access-Control-Allow-Origin")) << origin;
        EXPECT_EQ(site.put(loadout_path(), R"({"hue":5,"size":1,"form":"blob"})", headers)->status, 403) << origin;
        EXPECT_EQ(site.client().Options(loadout_path(), { { "Origin", origin } })->status, 403) << origin;
    }
    // The pet reads its own loadout but has no say over the account.
    httplib::Headers pet { { "Origin", "mipo://localhost" } };
    EXPECT_EQ(site.get("/api/account/devices", pet)->status, 403);
    EXPECT_EQ(site.client().Delete(std::string("/api/account/devices/") + device, pet)->status, 403);
    auto listed = body_of(site.get("/api/account/devices", { { "Origin", site_origin } }));
    ASSERT_EQ(listed["devices"].size(), 1u);
    EXPECT_EQ(listed["devices"][0]["deviceId"], device);
    EXPECT_EQ(listed["devices"][0]["petName"], "Bo");
    // Searches the whole listing as text, so the key may not turn up under any field name.
    EXPECT_EQ(listed.dump().find(key), std::string::npos);
    EXPECT_EQ(body_of(site.get(loadout_path(), bearer(key)))["loadout"]["updatedAt"], version);
}

TEST(SiteServer, HeldRequestsBeyondTheCapAreRefused)
{
    Site site(options_with(std::chrono::milliseconds(9000), 2));
    // Starts a request for a device that was never linked, which the service holds. The id is
    // captured by value because the thread goes on after this lambda's parameter is gone.
    auto hold = [&](std::string const& id) {
        return std::async(std::launch::async, [&site, id] { return site.get(loadout_path("", id), bearer(key)); });
    };
    auto first = hold("mipo_held_device_1"), second = hold("mipo_held_device_2");
    site.until_held(2);
    auto refused = site.get(loadout_path("", "mipo_held_device_3"), bearer(key));
    EXPECT_EQ(refused->status, 503);
    EXPECT_EQ(refused->get_header_value("Retry-After"), "1");
    // Requests that need no hold are still answered.
    EXPECT_EQ(site.get("/account")->status, 200);
    // The same device was refused just above, so what the cap limits is the holding, not the
    // device.
    EXPECT_EQ(site.get(loadout_path("timeout=0", "mipo_held_device_3"), bearer(key))->status, 200);
    // Stopping answers the held ones.
    site.server.stop();
    EXPECT_EQ(first.get()->status, 200);
    EXPECT_EQ(second.get()->status, 200);
}

TEST(SiteServer, AClientThatStopsHalfwayHoldsUpNobodyElse)
{
    // The service waits only one second for a slow client here, so the stalled request ends well
    // within the 20-second receive limit of RawConnection.
    Site site(options_with(std::chrono::milliseconds(9000), 1000, std::chrono::milliseconds(1000)));
    link_device(site);
    RawConnection stalled(site.port);
    // Announces 500 bytes of body but sends only the seven of {"hue": so the service is left
    // waiting for the rest.
    stalled.send("PUT " + loadout_path() + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(site.port)
        + "\r\nContent-Length: 500\r\n\r\n{\"hue\":");
    // Connects and never sends a byte, which is a different wait from that for the rest of a body.
    // It stays open until the test ends.
    RawConnection silent(site.port);
    for (int i = 0; i < 3; ++i) {
        auto read = site.get(loadout_path(), bearer(key));
        ASSERT_TRUE(read);
        EXPECT_EQ(read->status, 200);
    }
    // The half request is dropped once the service stops waiting for the rest; nothing was saved.
    auto answer = stalled.answer();
    // The answer may be empty if the connection is simply closed, so only success is ruled out.
    EXPECT_FALSE(answer.starts_with("HTTP/1.1 200")) << answer;
    EXPECT_EQ(body_of(site.get(loadout_path(), bearer(key)))["loadout"]["hue"], 200);
}

TEST(SiteServer, PagesCarryTheProductNameAndKeepTheirAddressToThemselves)
{
    Site site;
    // Two of these addresses carry a device and a key in the query. The no-referrer policy checked
    // below keeps a browser from passing such an address on to other sites.
    for (auto page : { "/customize?device=mipo_x&key=y", "/login?device=mipo_x&key=y", "/account" }) {
        auto result = site.get(page);
        ASSERT_TRUE(result) << page;
        EXPECT_EQ(result->status, 200) << page;
        EXPECT_NE(result->body.find("Zindra Mipo"), std::string::npos) << page;
        EXPECT_EQ(result->get_header_value("Referrer-Policy"), "no-referrer");
        EXPECT_NE(
            result->get_header_value("Content-Security-Policy").find("frame-ancestors 'none'"), std::string::npos);
    }
    auto root = site.get("/");
    // The client does not follow redirects unless told to, so the 302 itself is visible here.
    EXPECT_EQ(root->status, 302);
    EXPECT_EQ(root->get_header_value("Location"), "/account");
    // The page is embedded under the name "/index.html", yet the service does not offer it by that
    // name.
    for (auto path : { "/index.html", "/nothing", "/assets/../index.html", "/api/unknown" })
        EXPECT_EQ(site.get(path)->status, 404) << path;
}

TEST(SiteServer, IPv6LoopbackIsServedToo)
{
    Site site;
    // Site::client() connects over IPv4, so this test needs its own client.
    httplib::Client client("::1", site.port);
    auto result = client.Get("/api/account/devices", { { "Host", "[::1]:" + std::to_string(site.port) } });
    // Only a failed connection skips the test. Any other error reaches the assertion below and
    // fails.
    if (!result && result.error() == httplib::Error::Connection)
        GTEST_SKIP() << "this system has no IPv6 loopback";
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);
}

}
}
