// The address check of open_external_url: whatever the page sends, an address that passes is an
// http or https address (the scheme in any case) with no character a launcher could take for something else.
#include "open_url/external_url.hpp"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    auto url = mipo::checked_external_url(std::string_view(reinterpret_cast<char const*>(data), size));
    if (!url)
        return 0;
    std::string lower(*url);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!lower.starts_with("http://") && !lower.starts_with("https://"))
        std::abort();
    for (unsigned char c : *url)
        if (c <= 0x20 || c == 0x7f)
            std::abort();
    return 0;
}
