#pragma once

#include "site/site_context.hpp"

#include <httplib.h>

namespace mipo::site {

// The account page's API. There are no accounts: whoever uses this computer owns every pet linked
// to its site. GET /api/account/devices lists them (ids and looks, never keys) and
// DELETE /api/account/devices/{id} unlinks one. Only the site's own pages may call them.
void add_account_api(httplib::Server& server, SiteContext& context);

}
