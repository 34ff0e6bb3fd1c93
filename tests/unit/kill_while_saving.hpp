// A program killed at a random moment while it saves its settings, and what the file then holds.
// Shared by the unit test, which kills a few hundred times, and bench/store, which kills for as
// long as it is asked to.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace mipo {

struct KilledSave {
    // The number of the whole document the file holds; nothing when there is no file yet.
    std::optional<int> saved;
    // Set when the file is there but is not one whole document: its first characters.
    std::optional<std::string> broken;
};

// Starts a process that saves documents first, first + 1, ... into `file` without pause through
// the settings store, kills it with SIGKILL after `delay`, and reads what the file holds.
KilledSave kill_while_saving(std::filesystem::path const& file, int first, std::chrono::microseconds delay);

}
