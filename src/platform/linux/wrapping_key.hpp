#pragma once

#include <cstddef>
#include <optional>
#include <span>

namespace mipo {

// Whether libsodium is ready; it is set up on the first call, once, whichever thread comes first.
bool sodium_ready();

// The 32-byte key that wraps secrets at rest, in memory of its own: locked out of the swap,
// fenced by guard pages and wiped when freed. Needs sodium_ready().
class WrappingKey {
public:
    static constexpr size_t size = 32;

    // A new key from the system's random source; nothing when no memory can be locked for it.
    static std::optional<WrappingKey> random();
    // A copy of exactly `size` bytes; nothing for any other length.
    static std::optional<WrappingKey> copy_of(std::span<unsigned char const> bytes);

    WrappingKey(WrappingKey&& other) noexcept;
    WrappingKey& operator=(WrappingKey&& other) noexcept;
    WrappingKey(WrappingKey const&) = delete;
    WrappingKey& operator=(WrappingKey const&) = delete;
    ~WrappingKey();

    std::span<unsigned char const, size> bytes() const { return std::span<unsigned char const, size>(m_bytes, size); }

private:
    explicit WrappingKey(unsigned char* bytes)
        : m_bytes(bytes)
    {
    }
    static std::optional<WrappingKey> allocate();

    unsigned char* m_bytes;
};

}
