// The companion service's handling of what reaches it over HTTP: a few requests in a row, each
// with its method, path and query, the Host, Origin and Authorization headers (and any other) and
// a body, through the guard, the APIs and the pages against an empty database. Whatever
// comes in, every answer must have a status in range, none may be a failure of the service
// itself (500, the answer to a handler that threw), and a JSON answer must be JSON.
//
// The input is text, one request after another, separated by a line "%%":
//
//     PUT /api/device/<id>/loadout?wait=1
//     Host: localhost:3004
//     Authorization: Bearer <key>
//
//     {"hue": 10, "size": 1, "form": "blob"}
//
// The first line is the method and the target, then header lines up to an empty line, then the
// body. The harness writes that as a well-formed HTTP request, so the fuzzer spends its inputs
// on what the service decides, not on what the HTTP parser refuses: bytes that cannot stand in a
// request line are percent-encoded (the server decodes them back), line breaks are dropped from
// header values, and the body's length is the harness's to state.
#include "core/assets.hpp"
#include "core/json.hpp"
#include "site/site_server.hpp"

#include <sodium.h>
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace mipo;
using namespace mipo::site;

constexpr int port = 3004;
constexpr std::size_t max_requests = 8;

// The server's request handling is protected; this makes it reachable without a socket.
class InProcessServer : public httplib::Server {
public:
    std::string answer(std::string const& request);
};

// A connection whose peer has sent one request and reads whatever comes back.
class Connection : public httplib::Stream {
public:
    explicit Connection(std::string const& request)
        : m_request(request)
    {
    }
    bool is_readable() const override { return true; }
    bool is_writable() const override { return true; }
    ssize_t read(char* buffer, size_t size) override
    {
        size_t count = std::min(size, m_request.size() - m_read);
        std::memcpy(buffer, m_request.data() + m_read, count);
        m_read += count;
        return static_cast<ssize_t>(count);
    }
    ssize_t write(char const* buffer, size_t size) override
    {
        m_answer.append(buffer, size);
        return static_cast<ssize_t>(size);
    }
    void get_remote_ip_and_port(std::string& ip, int& remote_port) const override
    {
        ip = "127.0.0.1";
        remote_port = 40000;
    }
    void get_local_ip_and_port(std::string& ip, int& local_port) const override
    {
        ip = "127.0.0.1";
        local_port = port;
    }
    socket_t socket() const override { return INVALID_SOCKET; }
    std::string const& answer() const { return m_answer; }

private:
    std::string const& m_request;
    size_t m_read = 0;
    std::string m_answer;
};

std::string InProcessServer::answer(std::string const& request)
{
    Connection connection(request);
    bool closed = false;
    process_request(connection, true, closed, nullptr);
    return connection.answer();
}

// What a request line may hold as it is; every other byte of the target is percent-encoded.
bool stands_in_target(unsigned char c) { return c > 0x20 && c < 0x7f; }

bool is_token_character(unsigned char c) { return c > 0x20 && c < 0x7f && c != ':'; }

std::string encoded_target(std::string_view target)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string encoded;
    for (unsigned char c : target) {
        if (stands_in_target(c)) {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            encoded += hex[c >> 4];
            encoded += hex[c & 15];
        }
    }
    return encoded.empty() ? "/" : encoded;
}

std::string_view next_line(std::string_view& text)
{
    auto end = text.find('\n');
    auto line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    return line;
}

bool equals_ignoring_case(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

struct HttpRequest {
    std::string method;
    std::string text;
};

// The HTTP request one part of the input describes.
HttpRequest http_request(std::string_view part)
{
    auto first = next_line(part);
    auto space = first.find(' ');
    std::string method;
    for (unsigned char c : first.substr(0, space))
        if (is_token_character(c))
            method += static_cast<char>(c);
    if (method.empty())
        method = "GET";
    auto target = space == std::string_view::npos ? std::string_view() : first.substr(space + 1);

    std::string request = method + " " + encoded_target(target) + " HTTP/1.1\r\n";
    while (!part.empty()) {
        auto line = next_line(part);
        if (line.empty())
            break;
        auto colon = line.find(':');
        std::string name;
        for (unsigned char c : line.substr(0, colon))
            if (is_token_character(c))
                name += static_cast<char>(c);
        // The body's length is stated below, from the body itself.
        if (name.empty() || colon == std::string_view::npos || equals_ignoring_case(name, "Content-Length")
            || equals_ignoring_case(name, "Transfer-Encoding"))
            continue;
        request += name + ":";
        for (char c : line.substr(colon + 1))
            if (c != '\r' && c != '\n' && c != '\0')
                request += c;
        request += "\r\n";
    }
    request += "Content-Length: " + std::to_string(part.size()) + "\r\n\r\n";
    request += part;
    return { method, request };
}

std::vector<std::string_view> requests_of(std::string_view input)
{
    constexpr std::string_view separator = "\n%%\n";
    std::vector<std::string_view> parts;
    while (parts.size() < max_requests) {
        auto end = input.find(separator);
        parts.push_back(input.substr(0, end));
        if (end == std::string_view::npos)
            break;
        input.remove_prefix(end + separator.size());
    }
    return parts;
}

// Checks one answer as the service wrote it: the status, and a JSON body that is JSON (an answer
// to HEAD has the headers alone).
void check_answer(std::string const& answer, bool has_body)
{
    constexpr std::string_view status_line = "HTTP/1.1 ";
    if (!answer.starts_with(status_line) || answer.size() < status_line.size() + 3)
        std::abort();
    int status = 0;
    char const* digits = answer.data() + status_line.size();
    auto [end, error] = std::from_chars(digits, digits + 3, status);
    if (error != std::errc() || end != digits + 3 || status < 100 || status > 599 || status == 500)
        std::abort();
    auto head_end = answer.find("\r\n\r\n");
    if (head_end == std::string::npos)
        std::abort();
    std::string_view head(answer.data(), head_end);
    if (has_body && head.find("\r\nContent-Type: application/json") != std::string_view::npos
        && !Json::accept(answer.begin() + static_cast<std::ptrdiff_t>(head_end + 4), answer.end()))
        std::abort();
}

// The service for the whole run: making the routes compiles their patterns and opening a
// database sets up its schema, which both cost far more than the requests do. The database is
// SQLite's own in memory, shared by name between connections, so a save writes no file. No
// request is held: one that would wait is answered at once.
class Service {
public:
    Service()
    {
        serve_site(m_server, m_context, embedded_assets());
        if (sqlite3_open(database, &m_wiper) != SQLITE_OK)
            std::abort();
    }
    ~Service() { sqlite3_close(m_wiper); }
    Service(Service const&) = delete;
    Service& operator=(Service const&) = delete;

    // Each input starts from an empty database, so a finding replays from its input alone. A
    // second connection of the harness's own empties it, as the store has no call for that.
    void reset()
    {
        if (sqlite3_exec(m_wiper, "DELETE FROM devices", nullptr, nullptr, nullptr) != SQLITE_OK)
            std::abort();
    }
    std::string answer(std::string const& request) { return m_server.answer(request); }

private:
    static constexpr char database[] = "file:/site.sqlite3?vfs=memdb";

    DeviceStore m_store { database };
    LoadoutHub m_hub { 16 };
    SiteOrigins m_origins { port };
    SiteContext m_context { .store = m_store, .hub = m_hub, .origins = m_origins, .hold_cap = {} };
    InProcessServer m_server;
    sqlite3* m_wiper = nullptr;
};

}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The database's name is a URI, which SQLite reads as one only when told before it starts.
    if (sqlite3_config(SQLITE_CONFIG_URI, 1) != SQLITE_OK)
        std::abort();
    if (sodium_init() < 0)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    static Service service;
    service.reset();
    for (auto part : requests_of(std::string_view(reinterpret_cast<char const*>(data), size))) {
        auto request = http_request(part);
        check_answer(service.answer(request.text), request.method != "HEAD");
    }
    return 0;
}
