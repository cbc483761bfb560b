// Decision records: short permanent notes that a decision was taken about an idea or a todo.
// Idea and todo operations write them beside their own log row (record_operation_decision);
// a caller may also add one of the seven kinds explicitly (create_decision_record). Records
// are never edited or deleted; list_decision_records reads them back per entity.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api_dto/decision_records.h"
#include "core/app.h"
#include "core/result.h"

namespace lumeno::core {

// The kinds a caller may add on request. Records written by operations may carry other texts
// (a transition's decision type, "complete").
enum class DecisionKind { Merge, Select, Reject, Delete, Archive, Restore, Unselect };

std::string_view decision_kind_text(DecisionKind kind);

// Exact, case-sensitive match of the seven texts; anything else is a Validation on "kind".
Result<DecisionKind> parse_decision_kind(std::string_view text);

// The reason a status change, a delete or a todo's status carries into its decision record: at
// most kMaxReasonChars Unicode scalar values, else "reason exceeds 1000 characters".
inline constexpr size_t kMaxReasonChars = 1000;
Status check_reason(std::string_view reason);

// Writes one decision_records row on the caller's open transaction, with the App's actor.
Status insert_decision_record(App& app, std::string_view id, std::string_view entity_type,
                              std::string_view entity_id, const std::optional<std::string>& operation_log_id,
                              std::string_view decision_type, std::string_view summary, std::string_view rationale,
                              const std::optional<std::string>& metadata_json, int64_t created_at);

// The decision an operation records about the entity it changed: the record, linked to the
// operation's log row and with an empty rationale, followed by its "decision.create" log row.
// Runs inside the caller's transaction, after the operation's own log row. Returns the
// record's id. entity_type is "idea" or "todo"; the two log payloads differ accordingly.
Result<std::string> record_operation_decision(App& app, std::string_view entity_type, std::string_view entity_id,
                                              const std::string& operation_log_id, std::string_view decision_type,
                                              std::string_view summary, int64_t created_at);

// Every record of the entity, oldest first; an unknown entity gives an empty list.
Result<std::vector<DecisionRecord>> list_decision_records(App& app, std::string_view entity_type,
                                                          std::string_view entity_id);

// Adds a record of one of the seven kinds to an existing idea or todo (a trashed idea or a
// deleted todo included). Returns the new record's id.
Result<std::string> create_decision_record(App& app, std::string_view entity_type, std::string_view entity_id,
                                           std::string_view kind, std::string_view summary,
                                           std::string_view rationale);

}  // namespace lumeno::core
