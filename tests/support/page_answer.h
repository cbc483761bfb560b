// A command's answer as the page reads it, for tests that compare whole answers as text.
#pragma once

#include <string>

#include "core/json_text.h"
#include "desktop/runtime/command_result.h"

namespace lumeno::testing {

// "ok" and the value's JSON text, or "rejected" and the rejection text.
inline std::string answer(const desktop::CommandResult& result) {
  return result.ok ? "ok " + core::compact_json(result.value) : "rejected " + result.error;
}

// The answer to a call refused as a bad request with `message`.
inline std::string refusal(const std::string& message) {
  return R"(rejected {"error":")" + message + R"(","error_code":"bad_request"})";
}

}  // namespace lumeno::testing
