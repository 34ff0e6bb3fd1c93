// A window's icon property as another program sets it (_NET_WM_ICON: sizes and pixels of its
// own choosing), picked and scaled as the foreground lookup does, and the image operations on
// the result.
#include "core/image.hpp"
#include "foreground/window_icon.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    if (size < 1)
        return 0;
    uint32_t wanted = data[0];
    std::vector<uint32_t> list((size - 1) / 4);
    if (!list.empty())
        std::memcpy(list.data(), data + 1, list.size() * 4);
    auto icon = mipo::best_window_icon(list, wanted);
    if (!icon)
        return 0;
    if (!mipo::is_consistent(*icon))
        std::abort();
    mipo::Image fitted = mipo::fit_within(*icon, 48);
    if (!mipo::is_consistent(fitted) || fitted.width > 48 || fitted.height > 48)
        std::abort();
    mipo::Image boxed = mipo::scaled_to_fit(*icon, wanted + 1, 16);
    if (!mipo::is_consistent(boxed))
        std::abort();
    return 0;
}
