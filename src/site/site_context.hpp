#pragma once

#include "site/device_store.hpp"
#include "site/loadout_hub.hpp"
#include "site/site_origins.hpp"

#include <chrono>

namespace mipo::site {

// What the request handlers share.
struct SiteContext {
    DeviceStore& store;
    LoadoutHub& hub;
    SiteOrigins const& origins;
    // The longest a loadout request is held, whatever it asks for.
    std::chrono::milliseconds hold_cap;
};

}
