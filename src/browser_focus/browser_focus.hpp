#pragma once

namespace mipo {

// Platform: brings the topmost visible browser window that shows the companion site to the
// front, restoring it first when minimized. Does nothing when no window matches.
void focus_companion_browser();

}
