#pragma once

#include "core/image.hpp"
#include "core/native_menu.hpp"

#include <memory>
#include <optional>
#include <string>

namespace mipo {

// Everything a tray icon shows. The shell keeps one per id and draws it anew when it changes.
struct TrayIconState {
    std::string id;
    std::optional<Image> icon;
    std::string tooltip;
    std::string title; // text beside the icon, where the desktop shows one
    std::shared_ptr<NativeMenu> menu;
    bool menu_on_left_click = false;
    bool visible = true;
};

}
