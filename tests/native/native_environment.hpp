#pragma once

#include <filesystem>

namespace mipo::test {

// The desktop the native tests run against: its own XDG folders with a stand-in browser that is
// the default handler of web addresses and records every address it is started with, and a
// desktop entry with an icon for the program "mipo-fixture-app" in `programs`.
struct NativeEnvironment {
    std::filesystem::path root;
    std::filesystem::path opened_log; // one block per start: the argument count, then each argument
    std::filesystem::path programs; // where the test's named processes are started from
};

NativeEnvironment const& native_environment();

}
