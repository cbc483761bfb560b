// The failure value of the commands: the compact JSON text of {"error": message,
// "error_code": code}. A carried CoreError picks the code; every other failure is reported as
// "internal_error" with a fixed text, so internals never reach the page.
#pragma once

#include <string>
#include <string_view>

#include "core/result.h"
#include "desktop/runtime/command_result.h"

namespace lumeno::desktop {

std::string error_payload(std::string_view message, std::string_view code);
std::string core_error_payload(const core::Error& error);
std::string bad_request_payload(std::string_view message);
std::string message_error_payload(std::string_view message);
// The payload of every failure without a code of its own: code "internal_error" and a fixed
// text, whatever the cause was.
const std::string& internal_error_payload();

// The rejection of a call that failed inside: its internal_error_payload.
CommandResult internal_error();

// The rejection of a request that is malformed as it stands: its bad_request_payload.
CommandResult bad_request(std::string_view message);

}  // namespace lumeno::desktop
