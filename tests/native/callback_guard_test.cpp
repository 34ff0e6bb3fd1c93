// A failure inside work that GLib calls ends the process at once, with its message, instead of
// unwinding through the system's frames into whatever turned the loop.
#include "core/config.hpp"
#include "shell/shell.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <stdexcept>

namespace mipo::test {
namespace {

TEST(ShellCallbacks, AnExceptionInPostedWorkEndsTheProcessThere)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Config config = build_config(embedded_assets(), application_icon());
            Shell shell(make_shell_backend(config));
            shell.post([] { throw std::runtime_error("posted work failed"); });
            try {
                while (g_main_context_iteration(nullptr, FALSE)) { }
            } catch (...) {
                // Reaching this point means the exception crossed GLib's frames.
                std::_Exit(3);
            }
            std::_Exit(0);
        },
        testing::KilledBySignal(SIGABRT), "posted work failed");
}

}
}
