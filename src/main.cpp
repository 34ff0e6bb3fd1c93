// Zindra Mipo: a small pet that lives in a transparent window over the desktop.
#include "app/commands/commands.hpp"
#include "app/startup.hpp"
#include "core/bridge.hpp"
#include "core/config.hpp"
#include "shell/shell.hpp"

#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>

namespace {

// A fatal start-up error ends the process with this status, as an aborting program would.
constexpr int fatal_status = 101;

bool handle_flags(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--version")) {
            std::printf("%s %s\n", mipo::identity.product_name.data(), mipo::identity.version.data());
            return true;
        }
        if (!std::strcmp(argv[i], "--help")) {
            std::printf("Usage: zindra-mipo [--help] [--version]\n%s: %s.\n", mipo::identity.product_name.data(),
                mipo::identity.description.data());
            return true;
        }
    }
    return false;
}

}

int main(int argc, char** argv)
{
    if (handle_flags(argc, argv))
        return 0;

    std::optional<mipo::Config> config;
    try {
        config.emplace(mipo::build_config_on_own_thread(mipo::embedded_assets(), mipo::application_icon()));
    } catch (std::exception const& error) {
        std::fprintf(stderr, "zindra-mipo: invalid configuration: %s\n", error.what());
        return fatal_status;
    }

    try {
        mipo::Shell shell(mipo::make_shell_backend(*config));
        mipo::CommandContext context { shell, *config };
        mipo::Bridge bridge(mipo::make_commands(context));
        shell.set_request_handler([&bridge](std::string_view request) { return bridge.handle(request); });
        int code = shell.run([&shell] { mipo::run_startup_hook(shell); });
        // Automatic saving: what the page changed and did not save itself is saved as the
        // program ends.
        context.stores.save_unsaved();
        return code;
    } catch (std::exception const& error) {
        std::fprintf(stderr, "error while running Zindra Mipo: %s\n", error.what());
        return fatal_status;
    }
}
