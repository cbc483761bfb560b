// JSON as this system writes it: compact, object keys in sorted byte order (nlohmann::json's
// default map), non-ASCII as UTF-8. Invalid UTF-8 in a text is replaced rather than thrown.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace lumeno::core {

using Json = nlohmann::json;

inline std::string compact_json(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace lumeno::core
