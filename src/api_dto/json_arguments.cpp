#include "api_dto/json_arguments.h"

#include <optional>
#include <set>
#include <vector>

namespace lumeno::core {

namespace {

// Reads the text once, noting the first key repeated inside the arguments object, which sits
// at the end of `root` (a path of object keys from the top level; empty: the top level).
Result<ParsedArguments> parse_noting_duplicates(std::string_view text, const std::vector<std::string>& root) {
  ParsedArguments parsed;
  // One entry per open container: the keys seen so far (arrays keep an empty set) and the key
  // under which the container sits in its parent (empty for array elements and the top level).
  struct Open {
    std::set<std::string> keys;
    std::string under;
    bool is_object = false;
  };
  std::vector<Open> open;
  std::string last_key;

  // The keys leading from the arguments object to the innermost open container, or none when
  // that container is not inside the arguments object.
  auto relative_path = [&]() -> std::optional<std::vector<std::string>> {
    if (open.size() < root.size() + 1) return std::nullopt;
    for (size_t i = 0; i < root.size(); ++i) {
      if (!open[i + 1].is_object || open[i + 1].under != root[i]) return std::nullopt;
    }
    std::vector<std::string> path;
    for (size_t i = root.size() + 1; i < open.size(); ++i) path.push_back(open[i].under);
    return path;
  };

  auto note = [&](int /*depth*/, Json::parse_event_t event, Json& value) -> bool {
    switch (event) {
      case Json::parse_event_t::object_start:
      case Json::parse_event_t::array_start: {
        bool in_object = !open.empty() && open.back().is_object;
        open.push_back(Open{{}, in_object ? last_key : std::string(), event == Json::parse_event_t::object_start});
        break;
      }
      case Json::parse_event_t::object_end:
      case Json::parse_event_t::array_end:
        if (!open.empty()) open.pop_back();
        break;
      case Json::parse_event_t::key: {
        last_key = value.get<std::string>();
        if (open.empty() || open.back().keys.insert(last_key).second || parsed.duplicate) break;
        if (auto path = relative_path()) {
          parsed.duplicate = DuplicateJsonKey{path->empty() ? std::string() : path->front(), last_key};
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

}  // namespace

Result<ParsedArguments> parse_arguments_json(std::string_view text) { return parse_noting_duplicates(text, {}); }

Result<ParsedArguments> parse_member_arguments_json(std::string_view text, std::string_view member) {
  return parse_noting_duplicates(text, {std::string(member)});
}

}  // namespace lumeno::core
