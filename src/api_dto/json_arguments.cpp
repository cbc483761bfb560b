#include "api_dto/json_arguments.h"

#include <set>
#include <vector>

namespace lumeno::core {

Result<ParsedArguments> parse_arguments_json(std::string_view text) {
  ParsedArguments parsed;
  // One entry per open container: the keys seen so far (arrays keep an empty set).
  std::vector<std::set<std::string>> open;
  std::string current_argument;

  auto note = [&](int /*depth*/, Json::parse_event_t event, Json& value) -> bool {
    switch (event) {
      case Json::parse_event_t::object_start:
      case Json::parse_event_t::array_start:
        open.emplace_back();
        break;
      case Json::parse_event_t::object_end:
      case Json::parse_event_t::array_end:
        if (!open.empty()) open.pop_back();
        break;
      case Json::parse_event_t::key: {
        std::string key = value.get<std::string>();
        if (open.size() == 1) current_argument = key;
        if (!open.empty() && !open.back().insert(key).second && !parsed.duplicate) {
          parsed.duplicate = DuplicateJsonKey{open.size() == 1 ? std::string() : current_argument, key};
        }
        break;
      }
      case Json::parse_event_t::value:
        break;
    }
    return true;
  };

  try {
    parsed.value = Json::parse(text.begin(), text.end(), note);
  } catch (const Json::exception& e) {
    return plain(e.what());
  }
  return parsed;
}

}  // namespace lumeno::core
