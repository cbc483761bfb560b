// The page's bridge object, window.__LUMENO_SHELL__, as a script the shell injects at document
// start into the top frame of the app's origin: invoke, listen, onCloseRequested, close and
// destroy over the script-message channel named kBridgeChannel. Its native side
// (window.__LUMENO_SHELL_NATIVE__, not enumerable) is what the shell's own scripts call to
// deliver events and the close request.
#pragma once

#include <string_view>

namespace lumeno::desktop {

inline constexpr std::string_view kBridgeChannel = "lumeno";

std::string_view bridge_script();

}  // namespace lumeno::desktop
