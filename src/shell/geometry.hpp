/*
 * Plain values for places, sizes and monitors; Position and Size carry no unit of their own.
 */
#pragma once

#include <string>

namespace mipo {

struct Position {
    double x = 0;
    double y = 0;
};

struct Size {
    double width = 0;
    double height = 0;
};

struct Monitor {
    std::string name;
    Position position; // physical pixels
    Size size; // physical pixels
    double scale_factor = 1;
};

}
