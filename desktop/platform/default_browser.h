// Hands a URL to the user's default browser through GIO (the handler registered for the URL's
// scheme in the desktop's settings). The URL reaches the handler as one argument of its own;
// no shell command line is ever built from it.
#pragma once

#include <string>

#include "core/result.h"

namespace lumeno::desktop {

// Fails with GIO's error text.
core::Status open_in_default_browser(const std::string& url);

}  // namespace lumeno::desktop
