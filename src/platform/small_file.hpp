#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mipo {

// What reading a file gave: its bytes, or else why there are none.
struct SmallFile {
    std::optional<std::vector<uint8_t>> bytes;
    std::string error; // set when there are no bytes
};

// Reads the whole of a regular file of at most `cap` bytes. Anything else (a device, a pipe, a
// folder, a larger file) is refused at once without reading it, so a path the page names can
// neither block the caller nor fill its memory.
SmallFile read_small_regular_file(std::string const& path, size_t cap);

}
