// A request text as the page sends it, through the bridge: parsing, the access list, the
// argument checks and every command of the program over the fake backend. Whatever comes in,
// the answer must be one JSON object that says whether it succeeded.
#include "app/commands/commands.hpp"
#include "core/bridge.hpp"
#include "core/config.hpp"
#include "scratch_folder.hpp"
#include "shell/shell.hpp"
#include "unit/fake_backend.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using namespace mipo;

struct Host {
    fuzz::ScratchFolder folder;
    Shell shell { std::make_unique<FakeBackend>() };
    Config config = build_config(embedded_assets(), application_icon());
    CommandContext context { shell, config, SettingsStores(folder.path(), config.identity.identifier) };
    Bridge bridge { commands(context) };

    // The two commands that reach outside the process are left out: opening an address would
    // start the desktop's browser, and the foreground lookup asks the X server. Their input
    // checks have targets of their own.
    static CommandTable commands(CommandContext& context)
    {
        CommandTable table = make_commands(context);
        table.erase("open_external_url");
        table.erase("get_foreground_app");
        return table;
    }
};

}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // A request may store the device key, which must never land in the user's keyring.
    fuzz::without_secret_store();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    static Host host;
    std::string answer = host.bridge.handle(std::string(reinterpret_cast<char const*>(data), size));
    Json parsed = Json::parse(answer, nullptr, false);
    if (!parsed.is_object() || !parsed.contains("ok") || !parsed["ok"].is_boolean())
        std::abort();
    return 0;
}
