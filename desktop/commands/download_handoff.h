// The command `update_open_download`: checks a download link (an absolute http or https URL)
// and hands its normal form to the default browser. Answers null; every failure is a
// "bad_request" error payload.
#pragma once

#include <string>

#include "desktop/runtime/command_result.h"

namespace lumeno::desktop {

CommandResult update_open_download(const std::string& url);

}  // namespace lumeno::desktop
