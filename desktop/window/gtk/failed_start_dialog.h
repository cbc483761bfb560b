// A failed start on screen: started from a launcher, the program has no terminal whose standard
// error the user would read, so the same text shows in a message dialog until it is closed (by
// its button, or by SIGTERM, SIGINT or SIGHUP as the program would otherwise have ended).
#pragma once

#include <string>

namespace lumeno::desktop {

// Does nothing without a display (before GTK is set up, or with none to open).
void show_failed_start(const std::string& message);

}  // namespace lumeno::desktop
