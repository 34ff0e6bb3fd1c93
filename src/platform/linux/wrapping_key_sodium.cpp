/*
 * Holds each key in one sodium_malloc block with a single owner: the factories fill it, moves pass
 * the pointer on, and the destructor frees it.
 */
#include "platform/linux/wrapping_key.hpp"

#include <sodium.h>

#include <cstring>
#include <utility>

namespace mipo {

static_assert(WrappingKey::size == crypto_aead_xchacha20poly1305_ietf_KEYBYTES);

bool sodium_ready()
{
    // sodium_init returns 1 when the library was already set up, so that counts as ready too.
    static bool const ready = sodium_init() >= 0;
    return ready;
}

std::optional<WrappingKey> WrappingKey::allocate()
{
    auto* bytes = static_cast<unsigned char*>(sodium_malloc(size));
    if (!bytes)
        return std::nullopt;
    return WrappingKey(bytes);
}

std::optional<WrappingKey> WrappingKey::random()
{
    auto key = allocate();
    if (key)
        crypto_aead_xchacha20poly1305_ietf_keygen(key->m_bytes);
    return key;
}

std::optional<WrappingKey> WrappingKey::copy_of(std::span<unsigned char const> bytes)
{
    if (bytes.size() != size)
        return std::nullopt;
    auto key = allocate();
    if (key)
        std::memcpy(key->m_bytes, bytes.data(), size);
    return key;
}

// The source is left with null, which sodium_free accepts; its bytes() must not be used
// afterwards.
WrappingKey::WrappingKey(WrappingKey&& other) noexcept
    : m_bytes(std::exchange(other.m_bytes, nullptr))
{
}

WrappingKey& WrappingKey::operator=(WrappingKey&& other) noexcept
{
    // The old key moves into other and is wiped when that object is destroyed, not here.
    std::swap(m_bytes, other.m_bytes);
    return *this;
}

WrappingKey::~WrappingKey()
{
    // sodium_free wipes the bytes before it gives the pages back.
    sodium_free(m_bytes);
}

}
