// The command `waitlist_record_interest`: posts an e-mail address to the HTTPS waitlist
// endpoint the page passes, as the JSON object {app_version, email, source_surface,
// utm_source}. Answers null when the server takes it (any 2xx) or already has it (409).
// Unlike the other commands, a failure is answered as the bare message text. The address is
// never written to any log.
#pragma once

#include <chrono>
#include <string>

#include "desktop/runtime/command_result.h"
#include "desktop/platform/https_client.h"

namespace lumeno::desktop {

inline constexpr std::chrono::milliseconds kWaitlistTimeout{10000};

CommandResult waitlist_record_interest(const std::string& email, const std::string& endpoint,
                                       const HttpsTestOverrides& overrides = {});

}  // namespace lumeno::desktop
