// JSON as this system writes it: compact, object keys in sorted byte order (nlohmann::json's
// default map), non-ASCII as UTF-8. Invalid UTF-8 in a text is replaced rather than thrown.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace lumeno::core {

using Json = nlohmann::json;

inline std::string compact_json(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Documents nested deeper are refused as malformed before they are parsed: copying or writing
// one recurses once per level, and a few kilobytes of brackets would exhaust the stack.
inline constexpr int kMaxJsonNesting = 128;

// True when the text opens more than kMaxJsonNesting arrays and objects inside one another
// (brackets inside strings do not count).
inline bool json_nesting_exceeds_limit(std::string_view text) {
  int depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (char c : text) {
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxJsonNesting) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

}  // namespace lumeno::core
