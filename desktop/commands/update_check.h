// The command `update_check`: fetches the update manifest from the HTTPS URL the page passes
// and compares its version with the application's. Answers an object with the keys
// current_version, download (the manifest's downloads.windows, or null), latest_version,
// manifest (the whole document), platform ("windows", the key the update server's manifest
// uses) and update_available. Every failure is a "bad_request" error payload.
#pragma once

#include <chrono>
#include <string>

#include "desktop/runtime/command_result.h"
#include "desktop/platform/https_client.h"

namespace lumeno::desktop {

inline constexpr std::chrono::milliseconds kUpdateCheckTimeout{15000};

CommandResult update_check(const std::string& manifest_url, const HttpsTestOverrides& overrides = {});

}  // namespace lumeno::desktop
