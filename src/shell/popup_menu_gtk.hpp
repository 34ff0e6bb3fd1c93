#pragma once

#include "core/native_menu.hpp"

#include <functional>
#include <memory>

namespace mipo {

// Shows a GTK pop-up menu with the menu's items at the pointer; the tag of a chosen item goes to
// on_chosen. The widgets live only while the menu is open.
void show_popup_menu(std::shared_ptr<NativeMenu> const& menu, std::function<void(uint32_t tag)> on_chosen);

}
