#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace mipo::site {

// Where held loadout requests wait for a change of their device. A request takes a ticket
// before it reads the device, so a change that lands between the read and the wait still wakes
// it. Each device has its own condition variable: a change wakes only that device's requests.
class LoadoutHub {
    struct Device {
        std::condition_variable changed;
        std::uint64_t generation = 0;
        std::size_t tickets = 0;
    };

public:
    enum class Wait { changed, timed_out, refused, stopped };

    class Ticket {
    public:
        ~Ticket();
        Ticket(Ticket const&) = delete;
        Ticket& operator=(Ticket const&) = delete;

    private:
        friend class LoadoutHub;
        Ticket(LoadoutHub& hub, std::string id, Device& device);
        LoadoutHub& m_hub;
        std::string m_id;
        Device& m_device;
        std::uint64_t m_seen;
    };

    // At most max_held requests wait at once; the next one is refused.
    explicit LoadoutHub(std::size_t max_held);
    LoadoutHub(LoadoutHub const&) = delete;
    LoadoutHub& operator=(LoadoutHub const&) = delete;

    std::unique_ptr<Ticket> enter(std::string_view id);
    // Holds the calling thread until the device changed since the ticket was taken, the deadline
    // passed, or the hub stopped; at once when it has already changed.
    Wait wait(Ticket& ticket, std::chrono::steady_clock::time_point deadline);
    // Wakes every request waiting for this device.
    void changed(std::string_view id);
    // Wakes every waiting request and refuses new waits, for shutting down.
    void stop();
    std::size_t held() const;

private:
    mutable std::mutex m_lock;
    std::unordered_map<std::string, std::unique_ptr<Device>> m_devices;
    std::size_t m_max_held;
    std::size_t m_held = 0;
    bool m_stopped = false;
};

}
