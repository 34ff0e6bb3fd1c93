#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace mipo {

// One file of the UI document, kept Brotli-compressed in the program.
struct AssetEntry {
    std::string_view path;
    std::span<const unsigned char> compressed;
};

struct Asset {
    std::string body;
    std::string_view mime_type;
};

// The table generated at build time from the UI's build output.
std::span<const AssetEntry> embedded_assets();

// Decompresses the file served at `path` ("/index.html"), or nothing for a path not in the table.
// Only the table is consulted: no path ever reaches the file system.
std::optional<Asset> load_asset(std::span<const AssetEntry> table, std::string_view path);

std::string_view mime_type_of(std::string_view path);

}
