#pragma once

#include "core/config.hpp"

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace mipo {

// The view inside the pet window on Windows. Each build has one kind: WebView2 where its SDK is
// at hand, or a stand-in that shows nothing, with which the rest of the program runs under Wine.
class PetWebview {
public:
    struct Handlers {
        // A bridge request from the pet's own document; answers the reply text.
        std::function<std::string(std::string_view request)> on_request;
        // The view cannot run (its runtime is missing or failed to start); the text says what to
        // install or what went wrong, for a person to read.
        std::function<void(std::string const& why)> on_failure;
    };

    virtual ~PetWebview() = default;
    // Runs script in the pet's document (how events reach it). Before the document exists the
    // script is dropped, as the page asks for its state once it starts.
    virtual void evaluate_script(std::string const& script) = 0;
    // Fits the view to the window's client area, in physical pixels.
    virtual void fit(RECT client) = 0;
    // A hidden view's page is suspended, so a hidden pet costs nothing.
    virtual void set_visible(bool visible) = 0;
};

// Makes the view in the window and starts loading the configuration's document. Throws
// std::runtime_error when the view cannot even begin; a failure found later goes to on_failure,
// always on the main thread.
std::unique_ptr<PetWebview> make_pet_webview(HWND window, Config const& config, PetWebview::Handlers handlers);

}
