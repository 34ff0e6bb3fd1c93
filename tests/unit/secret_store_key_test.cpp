// The device key sealed under a wrapping key that the desktop's secret store keeps, against a
// stand-in store (tests/unit/secret-store.py) on a session bus of the test's own.
#include "environment_override.hpp"
#include "platform/key_protection.hpp"
#include "temp_folder.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <vector>

extern char** environ;

namespace mipo {
namespace {

namespace fs = std::filesystem;

std::string const device_key = "mk_3f9a1c7e5b2d4680a1b2c3d4e5f60718";
// How long a helper may take to start; a wait for its line, not a pause.
constexpr int start_timeout_ms = 20000;

// A helper program whose output is read line by line.
class Helper {
public:
    explicit Helper(std::vector<std::string> const& command)
    {
        int out[2];
        if (pipe(out) != 0)
            throw std::runtime_error("no pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        std::vector<char*> argv;
        for (auto const& part : command)
            argv.push_back(const_cast<char*>(part.c_str()));
        argv.push_back(nullptr);
        int failed = posix_spawnp(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        m_out = out[0];
        if (failed)
            throw std::runtime_error("cannot start " + command[0]);
    }
    ~Helper()
    {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
        close(m_out);
    }
    Helper(Helper const&) = delete;
    Helper& operator=(Helper const&) = delete;

    // The next line, waiting up to `timeout_ms` for it; nothing at the end or on time-out.
    std::optional<std::string> line(int timeout_ms)
    {
        for (;;) {
            if (auto end = m_buffer.find('\n'); end != std::string::npos) {
                std::string line = m_buffer.substr(0, end);
                m_buffer.erase(0, end + 1);
                return line;
            }
            pollfd ready { m_out, POLLIN, 0 };
            if (poll(&ready, 1, timeout_ms) <= 0)
                return std::nullopt;
            char chunk[512];
            ssize_t got = read(m_out, chunk, sizeof chunk);
            if (got <= 0)
                return std::nullopt;
            m_buffer.append(chunk, static_cast<size_t>(got));
        }
    }

private:
    pid_t m_pid = -1;
    int m_out = -1;
    std::string m_buffer;
};

// The stand-in store. Its lines for what a call did are written before the call is answered, so
// once a call has returned, every line it caused is there to be read at once.
class Store {
public:
    explicit Store(bool locked)
        : m_helper(locked ? std::vector<std::string> { "/usr/bin/python3", MIPO_SECRET_STORE, "locked" }
                          : std::vector<std::string> { "/usr/bin/python3", MIPO_SECRET_STORE })
    {
        auto ready = m_helper.line(start_timeout_ms);
        if (!ready || nlohmann::json::parse(*ready)["event"] != "ready")
            throw std::runtime_error("the stand-in store did not start");
    }

    // The events since the last call.
    std::vector<nlohmann::json> events()
    {
        std::vector<nlohmann::json> seen;
        while (auto line = m_helper.line(0))
            seen.push_back(nlohmann::json::parse(*line));
        return seen;
    }

private:
    Helper m_helper;
};

class SecretStoreProtection : public testing::Test {
protected:
    // One bus for every test: the library keeps its connection to the session bus for the life
    // of the process.
    static void SetUpTestSuite()
    {
        s_bus = std::make_unique<Helper>(
            std::vector<std::string> { "dbus-daemon", "--session", "--nofork", "--print-address=1" });
        auto address = s_bus->line(start_timeout_ms);
        if (!address)
            throw std::runtime_error("the session bus did not start");
        s_address = *address;
    }
    static void TearDownTestSuite() { s_bus.reset(); }

    static inline std::unique_ptr<Helper> s_bus;
    static inline std::string s_address;

    TempFolder m_folder;
    EnvironmentOverride m_bus { "DBUS_SESSION_BUS_ADDRESS", s_address };
};

TEST_F(SecretStoreProtection, SealsUnderOneKeyInTheStore)
{
    Store store(false);
    KeyVault const vault { m_folder.path / "app", "roz.test.sealing" };
    auto blob = protect_secret(device_key, vault);
    ASSERT_TRUE(blob);
    EXPECT_EQ(unprotect_secret(*blob, vault), device_key);
    auto events = store.events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["event"], "created");
    EXPECT_EQ(events[0]["attributes"]["xdg:schema"], "roz.test.sealing");
    EXPECT_EQ(events[0]["attributes"]["purpose"], "key-wrapping");
    EXPECT_FALSE(fs::exists(vault.folder)) << "a key file was made beside a store";

    // The store finds the key by the identifier, wherever the settings are, and it is not
    // stored twice.
    KeyVault const moved { m_folder.path / "moved", vault.identifier };
    EXPECT_EQ(unprotect_secret(*blob, moved), device_key);
    auto again = protect_secret("second", moved);
    ASSERT_TRUE(again);
    EXPECT_EQ(unprotect_secret(*again, vault), "second");
    EXPECT_TRUE(store.events().empty());

    // Another application's key does not open it.
    KeyVault const other { m_folder.path / "app", "roz.test.other" };
    EXPECT_EQ(unprotect_secret(*blob, other), std::nullopt);
}

TEST_F(SecretStoreProtection, BusWithoutAStoreMeansTheKeyFile)
{
    // The store of the test before gives its name back before it ends; no other is started.
    KeyVault const vault { m_folder.path / "app", "roz.test.none" };
    auto blob = protect_secret(device_key, vault);
    ASSERT_TRUE(blob);
    EXPECT_TRUE(fs::exists(vault.folder / "zindra-mipo.key"));
    EXPECT_EQ(unprotect_secret(*blob, vault), device_key);
}

TEST_F(SecretStoreProtection, LockedStoreGivesWayToTheKeyFileWithoutAsking)
{
    Store store(true);
    KeyVault const vault { m_folder.path / "app", "roz.test.locked" };
    auto blob = protect_secret(device_key, vault);
    ASSERT_TRUE(blob);
    EXPECT_EQ(unprotect_secret(*blob, vault), device_key);
    EXPECT_TRUE(store.events().empty()) << "the store was asked to unlock or to store";
    EXPECT_TRUE(fs::exists(vault.folder / "zindra-mipo.key"));
}

TEST_F(SecretStoreProtection, BlobsSealedBeforeTheStoreCameStayReadable)
{
    KeyVault const before_store { m_folder.path / "app", "roz.test.later" };
    std::optional<std::string> blob;
    {
        EnvironmentOverride no_bus("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
        EnvironmentOverride no_runtime_bus("XDG_RUNTIME_DIR", m_folder.path.string());
        blob = protect_secret(device_key, before_store);
    }
    ASSERT_TRUE(blob);
    ASSERT_TRUE(fs::exists(before_store.folder / "zindra-mipo.key"));

    Store store(false);
    // A fresh look, as in the next run of the program: the same folder under another name.
    KeyVault const next_run { before_store.folder / ".", before_store.identifier };
    EXPECT_EQ(unprotect_secret(*blob, next_run), device_key);
    // New secrets go to the store now; the old blob still opens from the key file.
    auto sealed = protect_secret("new", next_run);
    ASSERT_TRUE(sealed);
    EXPECT_EQ(store.events().size(), 1u);
    EXPECT_EQ(unprotect_secret(*sealed, next_run), "new");
    EXPECT_EQ(unprotect_secret(*blob, next_run), device_key);
}

}
}
