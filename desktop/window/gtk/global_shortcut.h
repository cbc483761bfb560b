// The system-wide shortcut Ctrl+Space on X11 (keybinder; it reports presses only). A key that
// another program already holds is reported on standard error and the program goes on.
#pragma once

#include <functional>

namespace lumeno::desktop {

void register_quick_capture_shortcut(std::function<void()> pressed);

}  // namespace lumeno::desktop
