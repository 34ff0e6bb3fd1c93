#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace mipo::fuzz {

// A folder of the fuzz target's own for the files the code under test writes, removed when the
// run ends. It is in memory where the system offers that: the store syncs what it saves to disk,
// and on a real disk a target would test a few inputs a second.
class ScratchFolder {
public:
    ScratchFolder()
    {
        std::filesystem::path base
            = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
        std::string pattern = (base / "mipo-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        m_path = pattern;
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    ScratchFolder(ScratchFolder const&) = delete;
    ScratchFolder& operator=(ScratchFolder const&) = delete;

    std::filesystem::path const& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// Keeps the code under test away from the desktop's secret store: the key that protects secrets
// is then kept in a key file in the scratch folder, and no input reaches the user's keyring. For
// LLVMFuzzerInitialize, before any thread starts.
inline void without_secret_store()
{
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    setenv("XDG_RUNTIME_DIR", "/nonexistent", 1);
}

}
