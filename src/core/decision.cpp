/*
 * Writes and lists the rows of decision_records, and checks decision kinds and the length of
 * reasons. A decision is made in one of two ways: record_operation_decision ties it to a given
 * operation log id and opens no transaction, while create_decision_record first checks the kind
 * and the entity, inside a transaction level of its own. Both insert through
 * insert_decision_record and then log a "decision.create" operation for the new row.
 */
#include "core/decision.h"

#include <array>
#include <utility>

#include "core/idea_queries.h"
#include "core/ids.h"
#include "core/operation_log.h"
#include "core/row_readers.h"
#include "core/text.h"
#include "core/todo.h"

namespace lumeno::core {

namespace {

// Both conversions below read this table, so a kind and its text are paired in one place. A new
// enumerator needs a row here and a larger size; without the row its text is refused by
// parse_decision_kind and decision_kind_text gives "merge" for it.
constexpr std::array<std::pair<DecisionKind, std::string_view>, 7> kKinds = {{
    {DecisionKind::Merge, "merge"},
    {DecisionKind::Select, "select"},
    {DecisionKind::Reject, "reject"},
    {DecisionKind::Delete, "delete"},
    {DecisionKind::Archive, "archive"},
    {DecisionKind::Restore, "restore"},
    {DecisionKind::Unselect, "unselect"},
}};

// The "decision.create" payload naming its entity by entity_type and entity_id.
Json entity_decision_payload(std::string_view entity_type, std::string_view entity_id, std::string_view kind,
                             std::string_view summary, std::string_view rationale) {
  return Json{{"entity_type", entity_type},
              {"entity_id", entity_id},
              {"kind", kind},
              {"summary", summary},
              {"rationale", rationale}};
}

}  // namespace

std::string_view decision_kind_text(DecisionKind kind) {
  for (const auto& [k, text] : kKinds) {
    if (k == kind) return text;
  }
  return "merge";
}

// The match is exact: "merge" is accepted, while "Merge" or an empty text gives a validation error
// on the field "kind".
Result<DecisionKind> parse_decision_kind(std::string_view text) {
  for (const auto& [kind, kind_text] : kKinds) {
    if (kind_text == text) return kind;
  }
  return CoreError::validation("kind", "invalid decision kind: " + std::string(text));
}

// Inserts the row and nothing more: entity, decision_type and id are taken as given, and no
// operation is logged. The actor comes from the app, not from the caller.
Status insert_decision_record(App& app, std::string_view id, std::string_view entity_type,
                              std::string_view entity_id, const std::optional<std::string>& operation_log_id,
                              std::string_view decision_type, std::string_view summary, std::string_view rationale,
                              const std::optional<std::string>& metadata_json, int64_t created_at) {
  static constexpr std::string_view kInsert =
      "INSERT INTO decision_records(id, entity_type, entity_id, operation_log_id, decision_type, summary, "
      "rationale, metadata_json, actor_type, actor_id, created_at) "
      "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)";
  auto insert = TRY(app.db->prepare(kInsert));
  insert.bind(1, id)
      .bind(2, entity_type)
      .bind(3, entity_id)
      .bind(4, operation_log_id)
      .bind(5, decision_type)
      .bind(6, summary)
      .bind(7, rationale)
      .bind(8, metadata_json)
      .bind(9, app.actor_type)
      .bind(10, app.actor_id)
      .bind(11, created_at);
  return insert.run();
}

// The row is written before its log entry and a failure returns at once, so the caller must hold a
// transaction if the two are to stand or fall together. decision_type is not checked against the
// kinds table.
Result<std::string> record_operation_decision(App& app, std::string_view entity_type, std::string_view entity_id,
                                              const std::string& operation_log_id, std::string_view decision_type,
                                              std::string_view summary, int64_t created_at) {
  std::string id = new_prefixed_id("decision");
  TRY(insert_decision_record(app, id, entity_type, entity_id, operation_log_id, decision_type, summary, "",
                             std::nullopt, created_at));
  // An idea's decision names it as idea_id; a todo's names its entity type and id.
  Json payload = entity_type == "idea"
                     ? Json{{"idea_id", entity_id}, {"kind", decision_type}, {"summary", summary}, {"rationale", ""}}
                     : entity_decision_payload(entity_type, entity_id, decision_type, summary, "");
  // This entry is about the decision record itself; operation_log_id, kept in the row, names a
  // different operation.
  TRY(log_operation(app, "decision_record", id, "decision.create", payload));
  return id;
}

// An entity without decisions, or an unknown entity type, gives an empty list and not an error.
// Rows come oldest first: created_at values 200, 100, 100 are returned as 100, 100, 200.
Result<std::vector<DecisionRecord>> list_decision_records(App& app, std::string_view entity_type,
                                                          std::string_view entity_id) {
  // rowid keeps records of the same millisecond in the order they were written.
  static constexpr std::string_view kList =
      "SELECT id, entity_type, entity_id, operation_log_id, decision_type, summary, "
      "COALESCE(rationale, '') AS rationale, metadata_json, actor_type, actor_id, created_at "
      "FROM decision_records WHERE entity_type = ?1 AND entity_id = ?2 ORDER BY created_at ASC, rowid ASC";
  auto query = TRY(app.db->prepare(kList));
  query.bind(1, entity_type).bind(2, entity_id);
  std::vector<DecisionRecord> records;
  while (TRY(query.step())) records.push_back(TRY(decision_record_from_row(query)));
  return records;
}

Result<std::string> create_decision_record(App& app, std::string_view entity_type, std::string_view entity_id,
                                           std::string_view kind, std::string_view summary,
                                           std::string_view rationale) {
  // When the caller already has a transaction open, this level is a savepoint, so a failure here
  // undoes only this decision's work.
  return run_in_transaction(*app.db, [&]() -> Result<std::string> {
    auto parsed = parse_decision_kind(kind);
    // The kind is checked before the entity, so a bad kind is the error reported even if the
    // entity is bad too. Reading core() is sound because parse_decision_kind fails only with a
    // CoreError.
    if (!parsed.ok()) return invalid_decision_kind_error(kind, *parsed.error().core());
    if (entity_type == "idea") {
      IdeaId idea_id = TRY(parse_idea_id(entity_id));
      // Called only for its failure, which stops the decision before anything is written; the idea
      // it finds is not used.
      TRY(find_idea(app, idea_id));
    } else if (entity_type == "todo") {
      TodoId todo_id = TRY(parse_todo_id(entity_id));
      TRY(find_todo(app, todo_id));  // any status counts, a deleted todo included
    } else {
      return plain("unsupported entity_type for decision: " + std::string(entity_type));
    }

    std::string id = new_prefixed_id("decision");
    int64_t now = TRY(now_ms());
    // No operation log id is stored, since this decision stands on its own. The given kind text
    // can be stored directly, as the exact match above proved it equal to the table's.
    TRY(insert_decision_record(app, id, entity_type, entity_id, std::nullopt, kind, summary, rationale,
                               std::nullopt, now));
    TRY(log_operation(app, "decision_record", id, "decision.create",
                      entity_decision_payload(entity_type, entity_id, kind, summary, rationale)));
    return id;
  });
}

Status check_reason(std::string_view reason) {
  // A reason of exactly kMaxReasonChars passes, as does an empty one. The message spells the limit
  // out, so it has to change together with the constant.
  if (scalar_count(reason) > kMaxReasonChars) return CoreError::validation("reason", "reason exceeds 1000 characters");
  return {};
}

}  // namespace lumeno::core
