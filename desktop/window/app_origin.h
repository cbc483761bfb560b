// The page's origin: the custom scheme under which the shell serves the embedded page. Only a
// page at this origin is ours; every other URI is refused navigation and the bridge.
#pragma once

#include <string>
#include <string_view>

namespace lumeno::desktop {

inline constexpr std::string_view kAppScheme = "lumeno";
inline constexpr std::string_view kAppHost = "app";

// "lumeno://app/index.html"
std::string app_entry_uri();

// True for "lumeno://app" exactly, followed by nothing, a path, a query or a fragment. No
// user part, no port, no other host, and the scheme and host in lower case as the web view
// writes them.
bool is_app_uri(std::string_view uri);

// The path part of an app URI ("/assets/x.js" of "lumeno://app/assets/x.js?v=1").
std::string_view app_uri_path(std::string_view uri);

// A URI the default browser may be given for a refused link: http or https only, so no
// local file or other handler is opened from the page.
bool is_browser_uri(std::string_view uri);

}  // namespace lumeno::desktop
