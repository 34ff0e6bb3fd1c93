#pragma once

#include "app/commands/commands.hpp"
#include "core/bridge.hpp"
#include "core/config.hpp"
#include "fake_backend.hpp"
#include "shell/shell.hpp"
#include "temp_folder.hpp"

#include <memory>
#include <string>

namespace mipo {

// The program's whole command surface over a fake backend: the real configuration, shell front,
// command table and bridge, driven with request texts as the page sends them.
class TestHost {
public:
    TestHost()
        : TestHost(std::make_unique<FakeBackend>())
    {
    }
    TestHost(TestHost const&) = delete;
    TestHost& operator=(TestHost const&) = delete;

    // Sends one request and answers the parsed answer, which must carry the request's id.
    Json call(std::string const& cmd, Json const& args = Json::object());
    // The value of a call that must succeed, and the error text of one that must fail.
    Json value(std::string const& cmd, Json const& args = Json::object());
    std::string error(std::string const& cmd, Json const& args = Json::object());

    // The backend stays reachable after the shell takes it over.
    FakeBackend& fake;
    Shell shell;
    Config config = build_config(embedded_assets(), application_icon());
    // The settings stores keep their files here, never in the user's data folder.
    TempFolder data_folder;
    CommandContext context { shell, config, SettingsStores(data_folder.path, config.identity.identifier) };
    Bridge bridge { make_commands(context) };

private:
    explicit TestHost(std::unique_ptr<FakeBackend> backend)
        : fake(*backend)
        , shell(std::move(backend))
    {
    }

    long long m_next_id = 1;
};

}
