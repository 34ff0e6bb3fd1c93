#include "site/site_pages.hpp"

#include "site/request_guard.hpp"

namespace mipo::site {

namespace {

// The page carries a device key in its address: it is never sent on as a referrer, never cached,
// never framed by another page, and runs only the site's own scripts.
void set_page_headers(httplib::Response& response)
{
    response.set_header("Content-Security-Policy",
        "default-src 'self'; img-src 'self' data:; style-src 'self' 'unsafe-inline'; "
        "frame-ancestors 'none'; base-uri 'none'; form-action 'none'");
    response.set_header("Referrer-Policy", "no-referrer");
    response.set_header("X-Content-Type-Options", "nosniff");
    response.set_header("Cache-Control", "no-store");
}

void serve(std::span<const AssetEntry> assets, std::string const& path, httplib::Response& response)
{
    auto asset = load_asset(assets, path);
    if (!asset)
        return answer_error(response, 404, "not found");
    set_page_headers(response);
    response.set_content(std::move(asset->body), std::string(asset->mime_type));
}

}

void add_site_pages(httplib::Server& server, std::span<const AssetEntry> assets)
{
    server.Get("/", [](auto const&, auto& response) { response.set_redirect("/account"); });
    server.Get(R"(/(customize|login|account))",
        [assets](auto const&, auto& response) { serve(assets, "/index.html", response); });
    // The build's scripts, styles and icons; the page itself only under the names above.
    server.Get(R"(/(assets/[A-Za-z0-9._-]+|[A-Za-z0-9_-]+\.svg))",
        [assets](auto const& request, auto& response) { serve(assets, request.path, response); });
}

}
