#pragma once

#include <nlohmann/json.hpp>

namespace mipo {

// Objects keep their members in the order they were written, as the UI reads them.
using Json = nlohmann::ordered_json;

}
