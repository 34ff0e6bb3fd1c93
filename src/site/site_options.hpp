#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace mipo::site {

struct SiteOptions {
    int port = 3004; // 0 picks a free port (for tests)
    std::filesystem::path data_folder; // empty: the per-user data folder
    std::chrono::milliseconds hold_cap { 9000 };
    std::size_t max_held = 1000;
    // How long a client may take to send the rest of a request (or to take an answer) before
    // its connection is dropped. Not on the command line: tests shorten it.
    std::chrono::milliseconds slow_client { 5000 };
    // The process that started the service and whose end ends it too (scripts/run starts it beside
    // the pet); 0 for none.
    long parent = 0;
};

struct ShowUsage { };

// Reads the command line (without the program's name). The text answers what is wrong.
std::variant<SiteOptions, ShowUsage, std::string> parse_site_options(std::span<const std::string_view> args);

extern char const site_usage[];

}
