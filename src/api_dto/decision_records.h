// DecisionRecord, one stored decision about an idea or a todo, with its JSON object. The
// record keeps its metadata text, which is not part of the JSON.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/json_text.h"

namespace lumeno::core {

struct DecisionRecord {
  std::string id;
  std::string entity_type;  // "idea" or "todo"
  std::string entity_id;
  std::optional<std::string> operation_log_id;
  std::string decision_type;
  std::string summary;
  std::string rationale;  // the empty text when none was stored, never absent
  std::optional<std::string> metadata_json;  // stored, never written to JSON
  std::string actor_type;
  std::optional<std::string> actor_id;
  int64_t created_at = 0;
};

Json decision_record_to_json(const DecisionRecord& record);

}  // namespace lumeno::core
