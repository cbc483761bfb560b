// Strict readers of one result row into a core record. Each reader expects the columns of its
// record in a fixed order, given at the reader below: a query that fills the record selects
// exactly those columns in that order (qualified or wrapped as it needs), steps to the row and
// hands the statement over. A column of the wrong storage class, an id without its prefix or an
// unknown todo status fails the read with a plain error that names the column; the record is
// then not built, and a listing must return that error rather than a partial list.
#pragma once

#include <optional>
#include <string>

#include "api_dto/calendar_records.h"
#include "api_dto/decision_records.h"
#include "api_dto/folder_records.h"
#include "api_dto/idea_records.h"
#include "api_dto/todo_records.h"
#include "api_dto/vote_records.h"
#include "core/ids.h"
#include "core/result.h"
#include "core/statement.h"

namespace lumeno::core {

// An id column: TEXT that starts with the id type's prefix. The view is good until the
// statement steps again.
template <class Tag>
Result<std::string_view> read_id_view(const Statement& row, int col) {
  std::string_view text = TRY(row.text_view(col));
  auto checked = check_prefixed_id<Tag>(text);
  if (!checked.ok()) return row.conversion_error(col, checked.error().text());
  return text;
}

template <class Tag>
Result<PrefixedId<Tag>> read_id(const Statement& row, int col) {
  return PrefixedId<Tag>{std::string(TRY(read_id_view<Tag>(row, col)))};
}

// An optional id column: NULL gives none, otherwise as read_id.
template <class Tag>
Result<std::optional<std::string_view>> read_optional_id_view(const Statement& row, int col) {
  if (row.column_type(col) == SQLITE_NULL) return std::optional<std::string_view>();
  return std::optional<std::string_view>(TRY(read_id_view<Tag>(row, col)));
}

template <class Tag>
Result<std::optional<PrefixedId<Tag>>> read_optional_id(const Statement& row, int col) {
  if (row.column_type(col) == SQLITE_NULL) return std::optional<PrefixedId<Tag>>();
  return std::optional<PrefixedId<Tag>>(TRY(read_id<Tag>(row, col)));
}

// A status column: TEXT that is exactly "open", "completed" or "deleted".
Result<TodoStatus> read_todo_status(const Statement& row, int col);

// id, title, body, workflow_state_id, priority, source, sort_order, folder_id, created_at,
// updated_at, archived_at, deleted_at  (FROM ideas)
Result<Idea> idea_from_row(const Statement& row);

// id, title, workflow_state_id, folder_id, sort_order, created_at, updated_at  (FROM ideas)
Result<IdeaSummary> idea_summary_from_row(const Statement& row);
// The same row without copying its texts: good until the statement steps again.
Result<IdeaSummaryView> idea_summary_view_from_row(const Statement& row);

// id, title, body, workflow_state_id, deleted_at, created_at, updated_at  (FROM ideas)
// Column 3 is selected but not read; previous_workflow_state_id is left absent for the trash
// listing to fill in from the operation log. A NULL deleted_at fails the read.
Result<TrashEntry> trash_entry_from_row(const Statement& row);

// id, title, description, status, priority, due_at, completed_at, linked_idea_id,
// linked_event_id, sort_order, created_at, updated_at, deleted_at  (FROM todos)
Result<Todo> todo_from_row(const Statement& row);

// id, title, status, due_at, linked_idea_id, sort_order, updated_at  (FROM todos)
Result<TodoSummary> todo_summary_from_row(const Statement& row);

// id, title, description, start_at, end_at, all_day, emoji, repeat_rule, linked_idea_id,
// linked_todo_id, created_at, updated_at, deleted_at  (FROM calendar_events; no status)
Result<CalendarEvent> calendar_event_from_row(const Statement& row);

// id, title, start_at, emoji, repeat_rule, updated_at  (FROM calendar_events)
Result<CalendarEventSummary> calendar_event_summary_from_row(const Statement& row);

// id, name, parent_id, sort_order, created_at, updated_at  (FROM idea_folders)
Result<IdeaFolder> idea_folder_from_row(const Statement& row);

// id, entity_type, entity_id, operation_log_id, decision_type, summary, rationale,
// metadata_json, actor_type, actor_id, created_at  (FROM decision_records)
// A NULL rationale reads as the empty text, so the column may be selected bare or wrapped in
// IFNULL(rationale, '').
Result<DecisionRecord> decision_record_from_row(const Statement& row);

// id, name, description, weight, is_active, created_at  (FROM perspectives)
// An INTEGER weight reads as the same float.
Result<Perspective> perspective_from_row(const Statement& row);

// v.id, v.idea_id, v.perspective_id, p.name, v.score, v.reason, v.voter, v.created_at
// (FROM votes v JOIN perspectives p ON p.id = v.perspective_id)
Result<Vote> vote_from_row(const Statement& row);

}  // namespace lumeno::core
