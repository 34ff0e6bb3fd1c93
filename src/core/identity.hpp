#pragma once

#include <string_view>

namespace mipo {

// Fixed at build time; the identifier names the per-user data folder and the package name is the
// stem of the installed executable, by which the program recognises itself in front.
struct Identity {
    std::string_view product_name;
    std::string_view version;
    std::string_view identifier;
    std::string_view package_name;
    std::string_view description;
    std::string_view author;
};

inline constexpr Identity identity {
    .product_name = "Zindra Mipo",
    .version = MIPO_VERSION, // the build's project version
    .identifier = "roz.ududivedad.uru",
    .package_name = "zindra-mipo",
    .description = "A lightweight floating desktop pet companion",
    .author = "you",
};

}
