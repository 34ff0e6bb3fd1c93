#pragma once

#include "core/assets.hpp"

#include <httplib.h>

#include <span>

namespace mipo::site {

// The pages a pet opens in the browser: /customize, /login and /account are one page of the
// embedded site build, which shows the view its address names; the build's scripts and styles
// are served beside it. "/" leads to the account page.
void add_site_pages(httplib::Server& server, std::span<const AssetEntry> assets);

}
