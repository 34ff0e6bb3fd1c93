#include "site/site_origins.hpp"

#include <algorithm>
#include <array>

namespace mipo::site {

namespace {

// The pet's document lives on the shell's private origin: its own scheme on Linux (see
// shell/private_origin_gtk.cpp) and a host under .localhost that the view answers itself on Windows
// (see shell/webview_webview2.cpp). Browsers leave the default port out of an http origin.
constexpr std::array<std::string_view, 2> pet_origins = { "mipo://localhost", "http://zindra-mipo.localhost" };

constexpr std::array<std::string_view, 3> loopback_names = { "localhost", "127.0.0.1", "[::1]" };

std::string lowered(std::string_view text)
{
    std::string result(text);
    std::ranges::transform(result, result.begin(), [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; });
    return result;
}

bool contains(std::vector<std::string> const& list, std::string const& value)
{
    return std::ranges::find(list, value) != list.end();
}

}

SiteOrigins::SiteOrigins(int port)
{
    auto suffix = ":" + std::to_string(port);
    for (auto name : loopback_names) {
        m_hosts.push_back(std::string(name) + suffix);
        // Browsers leave out the scheme's default port.
        if (port == 80)
            m_hosts.emplace_back(name);
        m_site_origins.push_back("http://" + std::string(name) + suffix);
        if (port == 80)
            m_site_origins.push_back("http://" + std::string(name));
    }
}

bool SiteOrigins::serves_host(std::string_view host) const { return contains(m_hosts, lowered(host)); }

SiteOrigins::Caller SiteOrigins::caller(std::string_view origin) const
{
    if (origin.empty())
        return Caller::unnamed;
    auto name = lowered(origin);
    if (std::ranges::find(pet_origins, name) != pet_origins.end())
        return Caller::pet;
    return contains(m_site_origins, name) ? Caller::site : Caller::foreign;
}

}
