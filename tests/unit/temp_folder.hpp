#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace mipo {

// A new, empty folder of its own under the tests' temporary folder, removed with everything in
// it at the end, so tests that write files never meet each other's or the user's.
struct TempFolder {
    TempFolder()
        : path(make())
    {
    }
    ~TempFolder()
    {
        std::error_code error;
        std::filesystem::remove_all(path, error);
    }
    TempFolder(TempFolder const&) = delete;
    TempFolder& operator=(TempFolder const&) = delete;

    std::filesystem::path const path;

private:
    static std::filesystem::path make()
    {
        std::string pattern = (std::filesystem::path(testing::TempDir()) / "mipo-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a temporary folder");
        return pattern;
    }
};

}
