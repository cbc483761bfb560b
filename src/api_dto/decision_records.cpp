/*
 * Copies a decision into a JSON object that has the same ten keys whatever the record holds: an
 * absent operation_log_id or actor_id becomes null, while an empty rationale stays an empty
 * string.
 */
#include "api_dto/decision_records.h"

#include "api_dto/json_values.h"

namespace lumeno::core {

Json decision_record_to_json(const DecisionRecord& record) {
  Json out = Json::object();
  out["id"] = record.id;
  out["entity_type"] = record.entity_type;
  out["entity_id"] = record.entity_id;
  out["operation_log_id"] = json_or_null(record.operation_log_id);
  out["decision_type"] = record.decision_type;
  out["summary"] = record.summary;
  out["rationale"] = record.rationale;
  out["actor_type"] = record.actor_type;
  out["actor_id"] = json_or_null(record.actor_id);
  out["created_at"] = record.created_at;
  return out;
}

}  // namespace lumeno::core
