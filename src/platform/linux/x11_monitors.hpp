#pragma once

#include <string>
#include <vector>

// Xlib's names stay in the source file: its macros (None, Status, Bool…) break ordinary code.
struct _XDisplay;

namespace mipo {

// One monitor as the X server's RandR extension describes it, in the screen's own pixels.
struct XMonitor {
    std::string name;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool primary = false;
};

// The active monitors of the display's default screen, in the server's order, including those
// set up without an output of their own. Empty when the server has no RandR 1.5 or lists none.
// The caller traps X errors: a name that cannot be read is left empty.
std::vector<XMonitor> randr_monitors(_XDisplay* display);

}
