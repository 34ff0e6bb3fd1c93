// The device key at rest on a desktop without a secret store: sealed under a key in an owner-only
// file beside the settings. Only that key file opens a blob, and a changed blob gives nothing.
#include "environment_override.hpp"
#include "platform/key_protection.hpp"
#include "temp_folder.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

namespace mipo {
namespace {

namespace fs = std::filesystem;

std::string const device_key = "mk_3f9a1c7e5b2d4680a1b2c3d4e5f60718";

std::string read_all(fs::path const& path)
{
    std::ifstream file(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(file), {} };
}

struct stat stat_of(fs::path const& path)
{
    struct stat info { };
    EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
    return info;
}

// No session bus, hence no secret store: the key file is the only place for the wrapping key.
class KeyFileProtection : public testing::Test {
protected:
    KeyVault vault_in(fs::path const& folder) const { return { folder, "roz.ududivedad.uru" }; }

    TempFolder m_folder;
    EnvironmentOverride m_no_bus { "DBUS_SESSION_BUS_ADDRESS", std::nullopt };
    EnvironmentOverride m_no_runtime_bus { "XDG_RUNTIME_DIR", m_folder.path.string() };
    KeyVault m_vault = vault_in(m_folder.path / "data" / "roz.ududivedad.uru");
    fs::path m_key_file = m_vault.folder / "zindra-mipo.key";
};

TEST_F(KeyFileProtection, RoundTripThroughAnOwnerOnlyKeyFile)
{
    std::string const secrets[] = {
        device_key,
        std::string("bytes\0with\0zeros", 16),
        std::string(4096, 'k'),
        "",
    };
    for (auto const& secret : secrets) {
        SCOPED_TRACE(secret.size());
        auto blob = protect_secret(secret, m_vault);
        ASSERT_TRUE(blob);
        EXPECT_TRUE(is_protected_blob(*blob));
        if (!secret.empty()) {
            EXPECT_EQ(blob->find(secret), std::string::npos) << "the secret is kept in the clear";
        }
        EXPECT_EQ(unprotect_secret(*blob, m_vault), secret);
    }
    auto key_file = stat_of(m_key_file);
    EXPECT_TRUE(S_ISREG(key_file.st_mode));
    EXPECT_EQ(key_file.st_mode & 07777, 0600u);
    EXPECT_EQ(key_file.st_size, 32);
    EXPECT_EQ(key_file.st_uid, geteuid());
    // The folders made for it are the user's alone; only the key file is left in there.
    EXPECT_EQ(stat_of(m_vault.folder).st_mode & 07777, 0700u);
    EXPECT_EQ(stat_of(m_vault.folder.parent_path()).st_mode & 07777, 0700u);
    EXPECT_EQ(std::distance(fs::directory_iterator(m_vault.folder), {}), 1);
}

TEST_F(KeyFileProtection, TheKeyFileIsMadeOnceAndIsTheKey)
{
    auto first = protect_secret(device_key, m_vault);
    ASSERT_TRUE(first);
    std::string const key = read_all(m_key_file);
    auto second = protect_secret(device_key, m_vault);
    ASSERT_TRUE(second);
    EXPECT_EQ(read_all(m_key_file), key);
    EXPECT_NE(*first, *second) << "each seal has a nonce of its own";
    EXPECT_EQ(unprotect_secret(*first, m_vault), device_key);

    // Another folder's key does not open the blob, and looking does not make a key there.
    TempFolder other;
    KeyVault const elsewhere = vault_in(other.path / "app");
    EXPECT_EQ(unprotect_secret(*first, elsewhere), std::nullopt);
    EXPECT_FALSE(fs::exists(elsewhere.folder / "zindra-mipo.key"));
    // Its own key file, of the same size and mode, does not either.
    ASSERT_TRUE(protect_secret("x", elsewhere));
    EXPECT_EQ(unprotect_secret(*first, elsewhere), std::nullopt);
    // A copy of this key file does: the file alone holds the key.
    KeyVault const copy = vault_in(other.path / "copy");
    fs::create_directory(copy.folder);
    fs::copy_file(m_key_file, copy.folder / "zindra-mipo.key");
    EXPECT_EQ(unprotect_secret(*first, copy), device_key);
}

TEST_F(KeyFileProtection, ChangedBlobGivesNothing)
{
    auto blob = protect_secret(device_key, m_vault);
    ASSERT_TRUE(blob);
    // Header, nonce, sealed secret and tag alike.
    for (size_t at = 0; at < blob->size(); ++at) {
        for (unsigned char bit : { 0x01, 0x80 }) {
            std::string changed = *blob;
            changed[at] = static_cast<char>(changed[at] ^ bit);
            EXPECT_EQ(unprotect_secret(changed, m_vault), std::nullopt) << "byte " << at;
        }
    }
    for (size_t length = 0; length < blob->size(); ++length)
        EXPECT_EQ(unprotect_secret(blob->substr(0, length), m_vault), std::nullopt) << "cut to " << length;
    EXPECT_EQ(unprotect_secret(*blob + '\0', m_vault), std::nullopt);
    EXPECT_EQ(unprotect_secret(device_key, m_vault), std::nullopt);
    EXPECT_EQ(unprotect_secret(*blob, m_vault), device_key) << "the blob itself still opens";
}

TEST_F(KeyFileProtection, UnusableKeyFileIsNeverOverwritten)
{
    struct Case {
        char const* name;
        void (*arrange)(fs::path const& key_file);
    };
    Case const cases[] = {
        { "too short", [](fs::path const& key_file) { std::ofstream(key_file) << std::string(31, 'k'); } },
        { "too long", [](fs::path const& key_file) { std::ofstream(key_file) << std::string(33, 'k'); } },
        { "empty", [](fs::path const& key_file) { std::ofstream { key_file }; } },
        { "a folder", [](fs::path const& key_file) { fs::create_directory(key_file); } },
        { "a link to a key-sized file",
            [](fs::path const& key_file) {
                std::ofstream(key_file.parent_path() / "elsewhere") << std::string(32, 'k');
                fs::create_symlink("elsewhere", key_file);
            } },
    };
    for (auto const& test : cases) {
        SCOPED_TRACE(test.name);
        TempFolder folder;
        KeyVault const vault = vault_in(folder.path);
        fs::path const key_file = folder.path / "zindra-mipo.key";
        test.arrange(key_file);
        auto const before = stat_of(key_file);
        auto const content = fs::is_regular_file(key_file) ? read_all(key_file) : "";

        EXPECT_EQ(protect_secret(device_key, vault), std::nullopt);
        auto const after = stat_of(key_file);
        EXPECT_EQ(after.st_ino, before.st_ino) << "the key file was replaced";
        EXPECT_EQ(after.st_mode, before.st_mode);
        if (fs::is_regular_file(key_file)) {
            EXPECT_EQ(read_all(key_file), content);
        }
    }
}

TEST_F(KeyFileProtection, KeyFileOfAnotherUserIsNotUsed)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "giving a file to another user needs root";
    ASSERT_TRUE(protect_secret(device_key, m_vault));
    TempFolder folder;
    KeyVault const vault = vault_in(folder.path);
    fs::copy_file(m_key_file, folder.path / "zindra-mipo.key");
    ASSERT_EQ(chown((folder.path / "zindra-mipo.key").c_str(), 65534, 65534), 0);
    auto blob = protect_secret(device_key, m_vault);
    ASSERT_TRUE(blob);
    EXPECT_EQ(protect_secret(device_key, vault), std::nullopt);
    EXPECT_EQ(unprotect_secret(*blob, vault), std::nullopt);
    EXPECT_EQ(stat_of(folder.path / "zindra-mipo.key").st_uid, 65534u);
}

// Copies of the program started at the same moment make one key file between them, so what each
// of them sealed opens with it.
TEST_F(KeyFileProtection, CopiesStartingTogetherAgreeOnOneKey)
{
    constexpr int copies = 6;
    int start[2];
    ASSERT_EQ(pipe(start), 0);
    struct Copy {
        pid_t pid;
        int blob;
    };
    std::vector<Copy> running;
    for (int i = 0; i < copies; ++i) {
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Every copy waits until the start is given, then seals its own secret.
            close(start[1]);
            char go;
            (void)!read(start[0], &go, 1);
            auto blob = protect_secret(device_key + std::to_string(i), m_vault);
            if (blob)
                (void)!write(out[1], blob->data(), blob->size());
            _exit(blob ? 0 : 1);
        }
        close(out[1]);
        running.push_back({ pid, out[0] });
    }
    close(start[0]);
    close(start[1]); // the start: every copy's read ends at once
    for (int i = 0; i < copies; ++i) {
        std::string blob;
        char buffer[256];
        for (ssize_t got; (got = read(running[i].blob, buffer, sizeof buffer)) > 0;)
            blob.append(buffer, static_cast<size_t>(got));
        close(running[i].blob);
        int status = 0;
        waitpid(running[i].pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "copy " << i;
        EXPECT_EQ(unprotect_secret(blob, m_vault), device_key + std::to_string(i)) << "copy " << i;
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(m_vault.folder), {}), 1) << "a temporary file is left";
}

TEST(ProtectedBlobMark, TellsSealedBlobsFromPlainKeys)
{
    TempFolder folder;
    EnvironmentOverride no_bus("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
    EnvironmentOverride no_runtime_bus("XDG_RUNTIME_DIR", folder.path.string());
    auto blob = protect_secret(device_key, { folder.path, "roz.ududivedad.uru" });
    ASSERT_TRUE(blob);
    auto with_version = [&](char version) {
        std::string changed = *blob;
        changed[4] = version;
        return changed;
    };
    // The smallest blob seals an empty secret: header, nonce and tag.
    size_t const smallest = blob->size() - device_key.size();
    struct Case {
        std::string bytes;
        bool marked;
    };
    Case const cases[] = {
        { *blob, true },
        { blob->substr(0, smallest), true },
        { blob->substr(0, smallest - 1), false },
        { with_version(2), false },
        { "N" + blob->substr(1), false },
        { device_key, false },
        { "MIPK", false },
        { "", false },
    };
    for (auto const& test : cases)
        EXPECT_EQ(is_protected_blob(test.bytes), test.marked) << testing::PrintToString(test.bytes);
}

}
}
