#pragma once

#include "core/json.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace mipo {

// The largest settings file read or written. The program never writes a larger one, so a larger
// file is not one of its own and is not read into memory.
inline constexpr size_t max_settings_bytes = 1024 * 1024;

// What a settings file holds: the members of its one JSON object. A damaged file gives no
// members; the caller keeps its bytes aside before anything overwrites them.
struct SettingsDocument {
    Json members = Json::object();
    bool damaged = false;
};

// Reads a settings file's bytes. They are damaged unless they are one JSON object in valid UTF-8,
// at most max_settings_bytes long and within the bounds of a bridge request (nesting, members of an
// object), so what the page stores always reads back. An empty file is a file created but never written: it holds
// nothing to keep and counts as an empty document, not a damaged one.
SettingsDocument parse_settings(std::span<uint8_t const> bytes);

// The file's text for the members: one JSON object indented by two spaces, with a line end.
std::string serialize_settings(Json const& members);

}
