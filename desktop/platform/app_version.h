// The application's own version: what the update check compares against and what the waitlist
// sign-up reports. Kept equal to the version in the application's configuration.
#pragma once

#include <string_view>

namespace lumeno::desktop {

inline constexpr std::string_view kAppVersion = "1.1.0";

}  // namespace lumeno::desktop
