#pragma once

#include "site/site_context.hpp"

#include <httplib.h>

namespace mipo::site {

// GET and PUT /api/device/{id}/loadout: what a pet reads, immediately or held until its loadout
// changes, and what the customize page saves. Both take the device's key as a bearer credential.
void add_loadout_api(httplib::Server& server, SiteContext& context);

// The loadout answer a pet reads. `unchanged` is sent only for waiting requests.
std::string loadout_answer(DeviceState const& state, std::optional<bool> unchanged);

}
