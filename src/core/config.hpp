#pragma once

#include "core/assets.hpp"
#include "core/identity.hpp"
#include "core/window_options.hpp"

#include <span>
#include <stdexcept>
#include <string_view>

namespace mipo {

struct ConfigError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Everything fixed at build time that the shell is built from.
struct Config {
    Identity const& identity;
    WindowOptions const& window;
    std::span<const std::string_view> access_list;
    std::span<const AssetEntry> assets;
    std::span<const unsigned char> icon; // 16 x 16 RGBA
};

inline constexpr size_t icon_side = 16;

// Builds and checks the configuration; throws ConfigError when a table is unusable.
Config build_config(std::span<const AssetEntry> assets, std::span<const unsigned char> icon);

// Runs build_config on a short-lived thread with an 8 MiB stack and waits for it.
Config build_config_on_own_thread(std::span<const AssetEntry> assets, std::span<const unsigned char> icon);

// The built-in application icon.
std::span<const unsigned char> application_icon();

}
