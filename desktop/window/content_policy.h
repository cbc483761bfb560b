// The content security policy the page is served under, sent as a response header. Scripts
// come from the page's origin, plus its inline start-up script by hash; the bridge is a
// script-message channel, so nothing at all is reachable by connect-src.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace lumeno::desktop {

// `inline_script_hashes` are hash sources as written into the policy ("'sha256-…'").
std::string content_security_policy(std::span<const std::string_view> inline_script_hashes);

}  // namespace lumeno::desktop
