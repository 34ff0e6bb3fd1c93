#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mipo::site {

// Who may talk to the site. The Host header must name the loopback address the site serves, so a
// page on another name that a rebinding DNS points at 127.0.0.1 is refused. The Origin header, when
// a browser sends one, must be the pet's own document or one of the site's pages.
class SiteOrigins {
public:
    enum class Caller { unnamed, pet, site, foreign };

    explicit SiteOrigins(int port);

    bool serves_host(std::string_view host) const;
    // An empty origin is a request without one (a navigation, a same-origin read, a program).
    Caller caller(std::string_view origin) const;

private:
    std::vector<std::string> m_hosts;
    std::vector<std::string> m_site_origins;
};

}
