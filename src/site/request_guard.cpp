/*
 * Checks a request in a fixed order, host, then origin, then preflight, and ends it at the first
 * step that answers. A request that passes goes on to the routes with its CORS headers already
 * set. Refusals are JSON of the form {"error": message}, built by the same helpers the pages use.
 */
#include "site/request_guard.hpp"

#include "core/json.hpp"

namespace mipo::site {

httplib::Server::HandlerResponse guard_request(
    SiteOrigins const& origins, httplib::Request const& request, httplib::Response& response)
{
    using Handled = httplib::Server::HandlerResponse;
    if (!origins.serves_host(request.get_header_value("Host"))) {
        answer_error(response, 403, "this service answers only on localhost");
        return Handled::Handled;
    }
    auto origin = request.get_header_value("Origin");
    auto caller = origins.caller(origin);
    if (caller == SiteOrigins::Caller::foreign) {
        answer_error(response, 403, "origin not allowed");
        return Handled::Handled;
    }
    // Set before the preflight branch because a browser needs the allowed origin on that answer
    // too. Vary keeps a cache from giving one origin's answer to another.
    if (caller != SiteOrigins::Caller::unnamed) {
        response.set_header("Access-Control-Allow-Origin", origin);
        response.set_header("Vary", "Origin");
    }
    if (request.method == "OPTIONS") {
        response.set_header("Access-Control-Allow-Methods", "GET, PUT, DELETE");
        response.set_header("Access-Control-Allow-Headers", "Authorization, Content-Type");
        response.set_header("Access-Control-Max-Age", "600");
        response.status = 204;
        return Handled::Handled;
    }
    // Unhandled lets httplib go on to the matching route.
    return Handled::Unhandled;
}

void answer_json(httplib::Response& response, int status, std::string const& body)
{
    response.status = status;
    response.set_header("Cache-Control", "no-store");
    response.set_content(body, "application/json");
}

void answer_error(httplib::Response& response, int status, std::string const& message)
{
    answer_json(response, status, Json { { "error", message } }.dump());
}

}
