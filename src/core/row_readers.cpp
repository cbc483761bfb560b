/*
 * Builds records from the row a statement currently stands on. A function reads its columns by
 * number, and TRY leaves at the first failure, so the caller gets either a whole record or an
 * error. The numbers are positions in the SELECT, not in the table, so a change to a query's
 * column list and to its reader must go together. Nothing here steps the statement; the caller
 * does that before the call and between rows.
 */
#include "core/row_readers.h"

namespace lumeno::core {

Result<TodoStatus> read_todo_status(const Statement& row, int col) {
  std::string text = TRY(row.text(col));
  auto status = parse_todo_status(text);
  // The parser knows only the text, so its message is wrapped again to name the column. A failure
  // of row.text above is passed on as it is.
  if (!status.ok()) return row.conversion_error(col, status.error().text());
  return *status;
}

// Fields are filled in column order, so the first column that fails is the one reported.

Result<Idea> idea_from_row(const Statement& row) {
  Idea idea;
  idea.id = TRY(read_id<IdeaIdTag>(row, 0));
  idea.title = TRY(row.text(1));
  idea.body = TRY(row.text(2));
  idea.workflow_state_id = TRY(row.text(3));
  // The table permits NULL in priority, but integer refuses it: a query over rows that may hold
  // NULL has to wrap the column.
  idea.priority = TRY(row.integer(4));
  idea.source = TRY(row.optional_text(5));
  idea.sort_order = TRY(row.integer(6));
  // NULL means the idea lies in no folder; a text that is present must still pass the prefix
  // check.
  idea.folder_id = TRY(read_optional_id<IdeaFolderIdTag>(row, 7));
  idea.created_at = TRY(row.integer(8));
  idea.updated_at = TRY(row.integer(9));
  idea.archived_at = TRY(row.optional_integer(10));
  idea.deleted_at = TRY(row.optional_integer(11));
  return idea;
}

// The title and the ids point into the statement's own memory, so a listing that keeps summaries
// across steps needs idea_summary_from_row instead.
Result<IdeaSummaryView> idea_summary_view_from_row(const Statement& row) {
  IdeaSummaryView summary;
  summary.id = TRY(read_id_view<IdeaIdTag>(row, 0));
  summary.title = TRY(row.text_view(1));
  summary.workflow_state_id = TRY(row.text_view(2));
  summary.folder_id = TRY(read_optional_id_view<IdeaFolderIdTag>(row, 3));
  summary.sort_order = TRY(row.integer(4));
  summary.created_at = TRY(row.integer(5));
  summary.updated_at = TRY(row.integer(6));
  return summary;
}

// Going through the view reader keeps one column order for both forms. The copy is made before
// this returns, while the row is still current, so the result outlives the next step.
Result<IdeaSummary> idea_summary_from_row(const Statement& row) { return TRY(idea_summary_view_from_row(row)).owned(); }

Result<TrashEntry> trash_entry_from_row(const Statement& row) {
  TrashEntry entry;
  entry.id = TRY(read_id<IdeaIdTag>(row, 0));
  entry.title = TRY(row.text(1));
  entry.body = TRY(row.text(2));
  // Read as a required integer, unlike in idea_from_row, so an idea that is not deleted cannot
  // come out as a trash entry. The index jumps from 2 to 4 over the unread state id.
  entry.deleted_at = TRY(row.integer(4));
  entry.created_at = TRY(row.integer(5));
  entry.updated_at = TRY(row.integer(6));
  return entry;
}

Result<Todo> todo_from_row(const Statement& row) {
  Todo todo;
  todo.id = TRY(read_id<TodoIdTag>(row, 0));
  todo.title = TRY(row.text(1));
  todo.description = TRY(row.optional_text(2));
  todo.status = TRY(read_todo_status(row, 3));
  todo.priority = TRY(row.integer(4));
  todo.due_at = TRY(row.optional_integer(5));
  todo.completed_at = TRY(row.optional_integer(6));
  todo.linked_idea_id = TRY(read_optional_id<IdeaIdTag>(row, 7));
  todo.linked_event_id = TRY(read_optional_id<EventIdTag>(row, 8));
  todo.sort_order = TRY(row.integer(9));
  todo.created_at = TRY(row.integer(10));
  todo.updated_at = TRY(row.integer(11));
  todo.deleted_at = TRY(row.optional_integer(12));
  return todo;
}

Result<TodoSummary> todo_summary_from_row(const Statement& row) {
  TodoSummary summary;
  summary.id = TRY(read_id<TodoIdTag>(row, 0));
  summary.title = TRY(row.text(1));
  summary.status = TRY(read_todo_status(row, 2));
  summary.due_at = TRY(row.optional_integer(3));
  summary.linked_idea_id = TRY(read_optional_id<IdeaIdTag>(row, 4));
  summary.sort_order = TRY(row.integer(5));
  summary.updated_at = TRY(row.integer(6));
  return summary;
}

Result<CalendarEvent> calendar_event_from_row(const Statement& row) {
  CalendarEvent event;
  event.id = TRY(read_id<EventIdTag>(row, 0));
  event.title = TRY(row.text(1));
  event.description = TRY(row.optional_text(2));
  event.start_at = TRY(row.integer(3));
  event.end_at = TRY(row.optional_integer(4));
  event.all_day = TRY(row.flag(5));
  event.emoji = TRY(row.optional_text(6));
  event.repeat_rule = TRY(row.optional_text(7));
  event.linked_idea_id = TRY(read_optional_id<IdeaIdTag>(row, 8));
  event.linked_todo_id = TRY(read_optional_id<TodoIdTag>(row, 9));
  event.created_at = TRY(row.integer(10));
  event.updated_at = TRY(row.integer(11));
  event.deleted_at = TRY(row.optional_integer(12));
  return event;
}

Result<CalendarEventSummary> calendar_event_summary_from_row(const Statement& row) {
  CalendarEventSummary summary;
  summary.id = TRY(read_id<EventIdTag>(row, 0));
  summary.title = TRY(row.text(1));
  summary.start_at = TRY(row.integer(2));
  summary.emoji = TRY(row.optional_text(3));
  summary.repeat_rule = TRY(row.optional_text(4));
  summary.updated_at = TRY(row.integer(5));
  return summary;
}

Result<IdeaFolder> idea_folder_from_row(const Statement& row) {
  IdeaFolder folder;
  folder.id = TRY(read_id<IdeaFolderIdTag>(row, 0));
  folder.name = TRY(row.text(1));
  // NULL marks a folder at the top level, with no parent.
  folder.parent_id = TRY(read_optional_id<IdeaFolderIdTag>(row, 2));
  folder.sort_order = TRY(row.integer(3));
  folder.created_at = TRY(row.integer(4));
  folder.updated_at = TRY(row.integer(5));
  return folder;
}

Result<DecisionRecord> decision_record_from_row(const Statement& row) {
  DecisionRecord record;
  record.id = TRY(row.text(0));
  record.entity_type = TRY(row.text(1));
  // Taken as plain text without a prefix check, since the kind of entity is given by entity_type
  // and varies by row.
  record.entity_id = TRY(row.text(2));
  record.operation_log_id = TRY(row.optional_text(3));
  record.decision_type = TRY(row.text(4));
  record.summary = TRY(row.text(5));
  // The inner TRY still reports a wrong storage class; only a NULL becomes empty text. The other
  // optional columns here keep NULL as an absent value.
  record.rationale = TRY(row.optional_text(6)).value_or("");
  record.metadata_json = TRY(row.optional_text(7));
  record.actor_type = TRY(row.text(8));
  record.actor_id = TRY(row.optional_text(9));
  record.created_at = TRY(row.integer(10));
  return record;
}

Result<Perspective> perspective_from_row(const Statement& row) {
  Perspective perspective;
  perspective.id = TRY(row.text(0));
  perspective.name = TRY(row.text(1));
  perspective.description = TRY(row.optional_text(2));
  perspective.weight = TRY(row.real(3));
  perspective.is_active = TRY(row.flag(4));
  perspective.created_at = TRY(row.integer(5));
  return perspective;
}

Result<Vote> vote_from_row(const Statement& row) {
  Vote vote;
  vote.id = TRY(row.text(0));
  vote.idea_id = TRY(read_id<IdeaIdTag>(row, 1));
  // The column may be NULL in the table, but the inner join on it drops such votes, so a required
  // read is enough. Only the idea id has its prefix checked.
  vote.perspective_id = TRY(row.text(2));
  vote.perspective_name = TRY(row.text(3));
  vote.score = TRY(row.integer(4));
  vote.reason = TRY(row.optional_text(5));
  vote.voter = TRY(row.text(6));
  vote.created_at = TRY(row.integer(7));
  return vote;
}

}  // namespace lumeno::core
