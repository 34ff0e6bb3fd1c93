/*
 * Lists the display's monitors through RandR, after checking that the server is new enough to be
 * asked. The names arrive as atoms, so each named monitor costs one more round trip to the server.
 */
#include "platform/linux/x11_monitors.hpp"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <memory>

namespace mipo {

namespace {

std::string atom_name(Display* display, Atom atom)
{
    // None is not a valid atom, and asking for its name would raise an X error.
    if (atom == None)
        return {};
    std::unique_ptr<char, decltype(&XFree)> name(XGetAtomName(display, atom), &XFree);
    return name ? std::string(name.get()) : std::string();
}

// Monitors came with RandR 1.5; asking an older server for them is a protocol error.
bool has_monitors(Display* display)
{
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    // The version is asked only once the extension is known to exist; 1.4 fails the test, 1.5 and
    // 2.0 pass.
    return XRRQueryExtension(display, &event_base, &error_base) && XRRQueryVersion(display, &major, &minor)
        && (major > 1 || (major == 1 && minor >= 5));
}

}

std::vector<XMonitor> randr_monitors(Display* display)
{
    std::vector<XMonitor> monitors;
    if (!has_monitors(display))
        return monitors;
    int count = 0;
    // True limits the list to active monitors. The whole array is one allocation, freed by a
    // single call.
    std::unique_ptr<XRRMonitorInfo, decltype(&XRRFreeMonitors)> list(
        XRRGetMonitors(display, DefaultRootWindow(display), True, &count), &XRRFreeMonitors);
    for (int i = 0; list && i < count; ++i) {
        XRRMonitorInfo const& monitor = list.get()[i];
        // A monitor of no area holds no point and no window.
        if (monitor.width <= 0 || monitor.height <= 0)
            continue;
        monitors.push_back({ atom_name(display, monitor.name), monitor.x, monitor.y, monitor.width, monitor.height,
            monitor.primary != 0 });
    }
    return monitors;
}

}
