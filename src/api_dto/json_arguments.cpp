#include "api_dto/json_arguments.h"

#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace lumeno::core {

namespace {

// Reads the text once, noting the first key repeated inside the arguments object, which sits
// at the end of `root` (a path of object keys from the top level; empty: the top level).
Result<ParsedArguments> parse_noting_duplicates(std::string_view text, const std::vector<std::string>& root) {
  ParsedArguments parsed;
  // The keys of every open object, innermost last, on one stack: a container notes where its
  // own keys begin and which key of its parent it sits under (none for array elements and
  // the top level), so no container allocates anything of its own.
  constexpr size_t kNone = static_cast<size_t>(-1);
  struct Open {
    size_t first_key;
    size_t under;
    bool is_object;
    // Only for the rare object with many keys, where scanning them would grow quadratic.
    std::unique_ptr<std::unordered_set<std::string>> index;
  };
  constexpr size_t kScanLimit = 32;
  std::vector<std::string> keys;
  std::vector<Open> open;

  // Whether the innermost container lies inside the arguments object; its first key (on the
  // path from the arguments object down) is put in `argument`.
  auto inside_arguments = [&](std::string& argument) -> bool {
    if (open.size() < root.size() + 1) return false;
    for (size_t i = 0; i < root.size(); ++i) {
      const Open& level = open[i + 1];
      if (!level.is_object || level.under == kNone || keys[level.under] != root[i]) return false;
    }
    argument = open.size() > root.size() + 1 ? keys[open[root.size() + 1].under] : std::string();
    return true;
  };

  // True when the innermost object already holds the key.
  auto repeats = [&](Open& object, const std::string& key) -> bool {
    size_t count = keys.size() - object.first_key;
    if (!object.index && count < kScanLimit) {
      for (size_t i = object.first_key; i < keys.size(); ++i) {
        if (keys[i] == key) return true;
      }
      return false;
    }
    if (!object.index) {
      object.index = std::make_unique<std::unordered_set<std::string>>(keys.begin() + object.first_key, keys.end());
    }
    return object.index->contains(key);
  };

  auto note = [&](int /*depth*/, Json::parse_event_t event, Json& value) -> bool {
    switch (event) {
      case Json::parse_event_t::object_start:
      case Json::parse_event_t::array_start: {
        bool in_object = !open.empty() && open.back().is_object && !keys.empty();
        open.push_back(Open{keys.size(), in_object ? keys.size() - 1 : kNone,
                            event == Json::parse_event_t::object_start, nullptr});
        break;
      }
      case Json::parse_event_t::object_end:
      case Json::parse_event_t::array_end:
        if (!open.empty()) {
          keys.resize(open.back().first_key);
          open.pop_back();
        }
        break;
      case Json::parse_event_t::key: {
        const std::string& key = value.get_ref<const std::string&>();
        if (!open.empty() && !parsed.duplicate && repeats(open.back(), key)) {
          std::string argument;
          if (inside_arguments(argument)) parsed.duplicate = DuplicateJsonKey{argument, key};
        }
        keys.push_back(key);
        if (!open.empty() && open.back().index) open.back().index->insert(keys.back());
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
