#pragma once

#include "platform/image_codec.hpp"

#include <cstdint>
#include <map>

namespace mipo {

// Objects the UI holds by number (images), alive until it closes them.
class ResourceTable {
public:
    uint32_t add(Image image)
    {
        m_images.emplace(++m_last_id, std::move(image));
        return m_last_id;
    }
    Image const* image(uint32_t id) const
    {
        auto it = m_images.find(id);
        return it == m_images.end() ? nullptr : &it->second;
    }
    bool close(uint32_t id) { return m_images.erase(id) > 0; }

private:
    std::map<uint32_t, Image> m_images;
    uint32_t m_last_id = 0;
};

}
