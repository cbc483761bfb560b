// The program's whole start on GTK: the context, one program per vault, the window with its
// page, the shortcut, setup_app, the event loop, and the exit. Never returns.
#pragma once

#include <functional>

#include "desktop/window/page_assets.h"

namespace lumeno::desktop {

// Where a test program holds the run still, to act in a moment that passes too quickly to hit
// otherwise; lumeno itself passes none. The run goes on once each returns.
struct RunPauses {
  // With the exit signals held, before they are watched.
  std::function<void()> before_watching_signals;
  // On the opening's thread, before the vault is opened.
  std::function<void()> before_opening;
  // With the window gone and the page's calls done, before the exit backup.
  std::function<void()> before_exit_backup;
};

[[noreturn]] void run(const EmbeddedPage& page, RunPauses pauses = {});

}  // namespace lumeno::desktop
