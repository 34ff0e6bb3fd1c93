#pragma once

#include "site/site_origins.hpp"

#include <httplib.h>

namespace mipo::site {

// Runs before every route: refuses a request for a host the site does not serve or from a web
// page that is neither the pet nor the site, answers CORS preflights, and marks the answers that
// an allowed origin may read.
httplib::Server::HandlerResponse guard_request(
    SiteOrigins const& origins, httplib::Request const& request, httplib::Response& response);

// Sets a JSON body and the status in one step.
void answer_json(httplib::Response& response, int status, std::string const& body);
void answer_error(httplib::Response& response, int status, std::string const& message);

}
