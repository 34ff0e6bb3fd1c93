#include "shell/popup_menu_win32.hpp"

#include "platform/win32/utf16.hpp"

#include <vector>

namespace mipo {

namespace {

// Owns a menu handle for the length of one pop-up.
struct MenuHandle {
    HMENU menu = CreatePopupMenu();
    ~MenuHandle()
    {
        if (menu)
            DestroyMenu(menu);
    }
};

}

std::optional<uint32_t> track_popup_menu(NativeMenu const& menu, HWND owner, POINT at)
{
    MenuHandle native;
    if (!native.menu)
        return std::nullopt;
    // The items as shown, so that a choice still names the right item if the menu changes while
    // it is open (the run loop keeps serving the pet meanwhile).
    std::vector<uint32_t> tags;
    for (auto const& item : menu.items()) {
        UINT flags = MF_STRING | (item.enabled ? 0 : MF_GRAYED) | (item.checked.value_or(false) ? MF_CHECKED : 0);
        std::string text = item.text;
        if (item.accelerator)
            text += "\t" + item.accelerator->text();
        tags.push_back(item.tag);
        // Command ids start at 1: the menu answers 0 when it closes without a choice.
        if (!AppendMenuW(native.menu, flags, tags.size(), utf8_to_utf16(text).c_str()))
            return std::nullopt;
    }
    auto chosen = static_cast<size_t>(
        TrackPopupMenuEx(native.menu, TPM_RIGHTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY, at.x, at.y, owner, nullptr));
    if (chosen < 1 || chosen > tags.size())
        return std::nullopt;
    return tags[chosen - 1];
}

}
