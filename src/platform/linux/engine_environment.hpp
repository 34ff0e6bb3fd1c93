#pragma once

#include <span>
#include <string_view>

namespace mipo {

// Sets the variables that make the web engine's own processes cheap to run in a window as small as
// the pet's. They reach those processes as they start, so this runs before any thread does; a
// variable the user has set already keeps its value.
void tune_engine_environment();

// The variables tune_engine_environment set. Programs the pet starts for the user (a browser) get
// the user's environment without them.
std::span<std::string_view const> engine_environment_set();

}
