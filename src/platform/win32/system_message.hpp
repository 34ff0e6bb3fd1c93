#pragma once

#include <cstdint>
#include <string>

namespace mipo {

// The system's own description of a Windows error code, in UTF-8 and without the trailing line
// break; "error <code>" when the system has none.
std::string system_message(uint32_t error_code);

}
