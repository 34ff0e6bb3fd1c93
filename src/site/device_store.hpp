#pragma once

#include "site/device_rules.hpp"

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace mipo::site {

// What the site knows about one device.
struct DeviceState {
    bool linked = false;
    std::optional<Loadout> loadout; // none until a first save
    std::optional<std::string> pet_name;
    std::int64_t updated_at = 0; // the loadout's version; raised by every save
};

struct LinkedDevice {
    std::string id;
    DeviceState state;
};

enum class Admission { granted, wrong_key, full };

// The devices and their loadouts in one SQLite database. Every call is one statement or one
// transaction under the store's lock, so the request threads may call it freely.
class DeviceStore {
public:
    // Opens (or creates) the database file; throws std::runtime_error when it cannot.
    explicit DeviceStore(std::filesystem::path const& file, std::size_t max_devices = 10000);
    ~DeviceStore();
    DeviceStore(DeviceStore const&) = delete;
    DeviceStore& operator=(DeviceStore const&) = delete;

    // Lets a request through when the key matches the device's, registering a device that is not
    // known yet with this key (refused once the store holds max_devices).
    Admission admit(std::string_view id, std::string_view key);
    DeviceState state(std::string_view id);
    // Stores the loadout and name, links the device and raises its version above every earlier
    // one (and above the wall clock in milliseconds, so versions grow across unlink and relink).
    DeviceState save(std::string_view id, LoadoutChange const& change);
    // Unlinks a known device; false when there is no such device.
    bool unlink(std::string_view id);
    std::vector<LinkedDevice> linked_devices(std::size_t limit = 500);

private:
    DeviceState read_state(std::string_view id);

    std::mutex m_lock;
    sqlite3* m_db = nullptr;
    std::size_t m_max_devices;
};

}
