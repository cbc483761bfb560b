// The application's generated context: the embedded page checked and the policy it is served
// under. It is made on a thread of its own with an 8 MiB stack before anything else starts.
#pragma once

#include <functional>
#include <string>

#include "desktop/runtime/vocabulary.h"
#include "desktop/window/page_assets.h"

namespace lumeno::desktop {

struct AppContext {
  const EmbeddedPage* page = nullptr;
  std::string content_policy;
};

// Fails when the page has no entry or its entry does not inflate.
core::Result<AppContext> generate_context(const EmbeddedPage& page);

// Runs generate_context on the context thread and waits for it. A thread that cannot be
// started stops the program ("unable to create thread with 8MiB stack"); a failed context
// prints one line and exits with code 101.
AppContext generate_context_on_own_thread(const EmbeddedPage& page);

// Start-up failures end the program as a failed start does: the message on standard error, then
// shown on screen by `show_on_screen` where the shell has a display (it returns once the user has
// read it), and exit code 101.
[[noreturn]] void stop_start_up(const std::string& message,
                                const std::function<void(const std::string&)>& show_on_screen = {});

}  // namespace lumeno::desktop
