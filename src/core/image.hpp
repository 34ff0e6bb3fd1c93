#pragma once

#include <cstdint>
#include <vector>

namespace mipo {

// An image as the program holds it: straight-alpha RGBA pixels, row by row.
struct Image {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba; // width * height * 4 bytes
};

}
