#pragma once

#include <chrono>
#include <filesystem>

namespace mipo {

// A file is replaced through a new one beside it whose name is the file's name, this mark and a
// random tail, so that what a writer killed half way left behind can be told apart and cleared.
inline std::filesystem::path temp_name_prefix(std::filesystem::path const& target)
{
    auto name = target.filename();
    name += ".tmp-";
    return name;
}

// A leftover older than this belongs to a writer that is gone. A younger one may belong to a
// second copy of the program writing at this moment (nothing keeps a second copy from running),
// so it is left alone.
constexpr std::chrono::seconds stale_temp_age { 60 };

}
