#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace mipo {

// The user's base folders by name ("appData", "home", "temp", …), with the application's
// identifier appended for the app* ones. Nothing for an unknown name or a folder the system
// does not have.
std::optional<std::filesystem::path> known_folder(std::string_view name, std::string_view identifier);

}
