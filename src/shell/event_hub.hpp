#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace mipo {

// Which events the UI listens to. The shell's window events ("moved", "focus") always reach the
// UI; events the UI emits itself come back only to its own listeners.
class EventHub {
public:
    uint32_t listen(std::string event)
    {
        m_listeners.emplace(++m_last_id, std::move(event));
        return m_last_id;
    }
    void unlisten(uint32_t id) { m_listeners.erase(id); }
    bool is_listened(std::string_view event) const
    {
        for (auto const& [id, name] : m_listeners) {
            if (name == event)
                return true;
        }
        return false;
    }

private:
    std::map<uint32_t, std::string> m_listeners;
    uint32_t m_last_id = 0;
};

}
