#pragma once

#include <cstdint>
#include <span>

namespace mipo {

// One size of the application icon as rendered from its drawing: a PNG file of side x side
// pixels built into the program.
struct IconFile {
    uint32_t side;
    std::span<const unsigned char> png;
};

// The application icon's sizes above 16 x 16 as built into the program, smallest first.
std::span<const IconFile> application_icon_files();

}
