// The rejection texts of the commands as the page receives them, byte for byte.
#pragma once

#include <string>

#include "core/json_text.h"

namespace lumeno::testing {

// The error payload of `message` with `code`.
inline std::string payload(const std::string& message, const std::string& code) {
  return R"({"error":)" + core::compact_json(message) + R"(,"error_code":")" + code + R"("})";
}

// What every failure without a code of its own is reported as.
inline const std::string kInternalError = R"({"error":"internal server error","error_code":"internal_error"})";

}  // namespace lumeno::testing
