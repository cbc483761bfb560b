// The program's whole start on GTK: the context, one program per vault, the window with its
// page, the shortcut, setup_app, the event loop, and the exit. Never returns.
#pragma once

#include "desktop/window/page_assets.h"

namespace lumeno::desktop {

[[noreturn]] void run(const EmbeddedPage& page);

}  // namespace lumeno::desktop
