/*
 * Holds waiting requests until their device changes. enter gives a request a ticket that remembers
 * the device's generation, wait compares it with the current one, and changed raises it and wakes
 * the waiters. Tickets also count who uses a device's entry, so the last one destroyed removes it.
 * m_lock guards all of this.
 */
#include "site/loadout_hub.hpp"

namespace mipo::site {

LoadoutHub::Ticket::Ticket(LoadoutHub& hub, std::string id, Device& device)
    : m_hub(hub)
    , m_id(std::move(id))
    , m_device(device)
    , m_seen(device.generation)
{
}

LoadoutHub::Ticket::~Ticket()
{
    std::lock_guard guard(m_hub.m_lock);
    // Erasing destroys the Device behind m_device, so nothing may use it afterwards.
    if (--m_device.tickets == 0)
        m_hub.m_devices.erase(m_id);
}

LoadoutHub::LoadoutHub(std::size_t max_held)
    : m_max_held(max_held)
{
}

std::unique_ptr<LoadoutHub::Ticket> LoadoutHub::enter(std::string_view id)
{
    std::lock_guard guard(m_lock);
    auto& slot = m_devices[std::string(id)];
    if (!slot)
        slot = std::make_unique<Device>();
    ++slot->tickets;
    return std::unique_ptr<Ticket>(new Ticket(*this, std::string(id), *slot));
}

LoadoutHub::Wait LoadoutHub::wait(Ticket& ticket, std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock guard(m_lock);
    auto& device = ticket.m_device;
    if (m_stopped)
        return Wait::stopped;
    // Checked before the limit, so a change that has already happened is reported even when no
    // more requests can be held.
    if (device.generation != ticket.m_seen)
        return Wait::changed;
    if (m_held >= m_max_held)
        return Wait::refused;
    ++m_held;
    // The generation is tested again on each wake, so a spurious one does not end the wait.
    bool woken
        = device.changed.wait_until(guard, deadline, [&] { return m_stopped || device.generation != ticket.m_seen; });
    --m_held;
    if (m_stopped)
        return Wait::stopped;
    return woken ? Wait::changed : Wait::timed_out;
}

void LoadoutHub::changed(std::string_view id)
{
    std::lock_guard guard(m_lock);
    auto found = m_devices.find(std::string(id));
    // No entry means no ticket, hence nobody to wake.
    if (found == m_devices.end())
        return;
    ++found->second->generation;
    found->second->changed.notify_all();
}

void LoadoutHub::stop()
{
    std::lock_guard guard(m_lock);
    m_stopped = true;
    for (auto& [id, device] : m_devices)
        device->changed.notify_all();
}

std::size_t LoadoutHub::held() const
{
    std::lock_guard guard(m_lock);
    return m_held;
}

}
