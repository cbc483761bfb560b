#include "core/todo.h"

#include <set>

#include "core/db.h"
#include "core/decision.h"
#include "core/idea_queries.h"
#include "api_dto/json_values.h"
#include "core/json_text.h"
#include "core/manual_order.h"
#include "core/operation_log.h"
#include "core/row_readers.h"
#include "core/statement.h"
#include "core/text.h"
#include "core/title.h"

namespace lumeno::core {

namespace {

// Counted in scalar values, not bytes: 2000 characters of three bytes each take 6000 bytes and
// still pass.
constexpr size_t kMaxDescriptionScalars = 2000;

// An absent description passes, and so does an empty one; exactly 2000 scalars are accepted and
// 2001 refused.
Status check_description(const std::optional<std::string>& description) {
  if (description && scalar_count(*description) > kMaxDescriptionScalars) {
    return CoreError::validation("description", "description exceeds 2000 characters");
  }
  return {};
}

// A given idea text must name an idea row; one in the trash counts.
Result<std::optional<IdeaId>> check_linked_idea(App& app, const std::optional<std::string>& idea) {
  // No idea text means no link and no lookup.
  if (!idea) return std::optional<IdeaId>();
  IdeaId id = TRY(parse_idea_id(*idea));
  // Called only for its error when the idea has no row; the idea it returns is dropped.
  TRY(find_idea(app, id));
  return std::optional<IdeaId>(std::move(id));
}

// The end of the list of open todos; a reopened todo must read it before its own update so
// that it does not count itself.
Result<int64_t> next_open_todo_sort_order(App& app) {
  static constexpr std::string_view kNext =
      "SELECT COALESCE(MAX(sort_order), -1) + 1 FROM todos WHERE deleted_at IS NULL AND status = 'open'";
  auto next = TRY(app.db->prepare(kNext));
  // An aggregate without GROUP BY yields one row even for an empty table, so the result of the
  // step needs no check.
  TRY(next.step());
  return next.integer(0);
}

Result<std::string> apply_todo_create(App& app, std::string_view title, const std::optional<std::string>& description,
                                      TodoStatus status, std::optional<int64_t> due_at,
                                      const std::optional<IdeaId>& idea) {
  static constexpr std::string_view kInsert =
      "INSERT INTO todos(id, title, description, status, priority, due_at, linked_idea_id, sort_order, created_at, "
      "updated_at) VALUES(?1, ?2, ?3, ?4, 0, ?5, ?6, ?7, ?8, ?9)";
  // Made here rather than by the database, because the insert, the log entry and the caller all
  // need the same id.
  std::string id = new_prefixed_id("todo");
  int64_t now = TRY(now_ms());
  int64_t sort_order = TRY(next_open_todo_sort_order(app));
  auto insert = TRY(app.db->prepare(kInsert));
  insert.bind(1, id)
      .bind(2, title)
      .bind(3, description)
      .bind(4, todo_status_text(status))
      .bind(5, due_at)
      .bind(6, optional_id_text(idea))
      .bind(7, sort_order)
      .bind(8, now)
      .bind(9, now);
  TRY(insert.run());
  Json payload{
      {"title", title},
      {"description", json_or_null(description)},
      {"status", todo_status_text(status)},
      {"due_at", json_or_null(due_at)},
      {"linked_idea_id", json_or_null(idea)},
      {"sort_order", sort_order},
  };
  TRY(log_operation(app, "todo", id, "todo.create", payload));
  return id;
}

// Builds both the "old" and the "new" half of the update log entry, so the two have the same keys
// and can be compared field by field.
Json todo_edit_fields(std::string_view title, const std::optional<std::string>& description,
                      std::optional<int64_t> due_at, const std::optional<IdeaId>& idea) {
  return Json{
      {"title", title},
      {"description", json_or_null(description)},
      {"due_at", json_or_null(due_at)},
      {"linked_idea_id", json_or_null(idea)},
  };
}

// Merges the edit into the stored row and writes every editable column, changed or not. The stored
// row supplies the values left out as well as the "old" half of the log entry, so it must be read
// before the update.
Result<Todo> apply_todo_update(App& app, const TodoId& id, const std::optional<std::string>& title,
                               const std::optional<std::string>& description, std::optional<int64_t> due_at,
                               const std::optional<IdeaId>& idea) {
  static constexpr std::string_view kUpdate =
      "UPDATE todos SET title = ?1, description = ?2, due_at = ?3, linked_idea_id = ?4, updated_at = ?5 WHERE id = ?6";
  // An id without a row ends here with NotFound, before anything is written.
  Todo stored = TRY(find_todo(app, id));
  std::string new_title = title ? *title : stored.title;
  // These test whether a value was given, not what it is: an empty description replaces the stored
  // one and a due time of 0 counts as a due time. Leaving a field out keeps it, so a due time
  // cannot be cleared this way.
  std::optional<std::string> new_description = description ? description : stored.description;
  std::optional<int64_t> new_due_at = due_at ? due_at : stored.due_at;

  int64_t now = TRY(now_ms());
  auto update = TRY(app.db->prepare(kUpdate));
  update.bind(1, new_title)
      .bind(2, new_description)
      .bind(3, new_due_at)
      .bind(4, optional_id_text(idea))
      .bind(5, now)
      .bind(6, id.str());
  TRY(update.run());
  Json payload{
      {"old", todo_edit_fields(stored.title, stored.description, stored.due_at, stored.linked_idea_id)},
      {"new", todo_edit_fields(new_title, new_description, new_due_at, idea)},
  };
  TRY(log_operation(app, "todo", id.str(), "todo.update", payload));
  // Read again after the write, so the caller gets the row as stored, with its new updated_at.
  return find_todo(app, id);
}

// Changes the status, then writes the log entry and, for any status but open, a decision record
// that points to that entry. Row and decision share one `now`, so their times agree.
Status apply_todo_status(App& app, const TodoId& id, TodoStatus status, std::string_view reason) {
  static constexpr std::string_view kUpdateWithOrder =
      "UPDATE todos SET status = ?1, completed_at = ?2, sort_order = ?3, updated_at = ?4 WHERE id = ?5";
  static constexpr std::string_view kUpdate =
      "UPDATE todos SET status = ?1, completed_at = ?2, updated_at = ?3 WHERE id = ?4";
  Todo stored = TRY(find_todo(app, id));
  std::string_view from = todo_status_text(stored.status);
  std::string_view to = todo_status_text(status);
  if (!todo_status_change_allowed(stored.status, status)) {
    return CoreError::state_transition(std::string(from), std::string(to));
  }

  int64_t now = TRY(now_ms());
  const bool reopened = stored.status == TodoStatus::Completed && status == TodoStatus::Open;
  const std::optional<int64_t> completed_at = status == TodoStatus::Completed ? std::optional<int64_t>(now)
                                              : reopened                      ? std::nullopt
                                                                              : stored.completed_at;
  std::optional<int64_t> sort_order;
  if (reopened) sort_order = TRY(next_open_todo_sort_order(app));

  if (sort_order) {
    auto update = TRY(app.db->prepare(kUpdateWithOrder));
    update.bind(1, to).bind(2, completed_at).bind(3, *sort_order).bind(4, now).bind(5, id.str());
    TRY(update.run());
  } else {
    auto update = TRY(app.db->prepare(kUpdate));
    update.bind(1, to).bind(2, completed_at).bind(3, now).bind(4, id.str());
    TRY(update.run());
  }

  Json payload{{"from", from}, {"to", to}, {"reason", reason}};
  // Logged before the decision, which needs the id of this entry.
  std::string log_id = TRY(log_state_operation(app, "todo", id.str(), "todo.status", payload, std::string(from),
                                               std::string(to)));
  // Opening or reopening leaves a log entry but no decision record.
  if (status == TodoStatus::Open) return {};
  std::string_view decision_type = status == TodoStatus::Completed ? "complete" : "delete";
  TRY(record_operation_decision(app, "todo", id.str(), log_id, decision_type, reason, now));
  return {};
}

Status apply_todo_reorder(App& app, const std::vector<TodoId>& ids) {
  static constexpr std::string_view kSetOrder = "UPDATE todos SET sort_order = ?1, updated_at = ?2 WHERE id = ?3";
  static constexpr std::string_view kStatus = "SELECT status FROM todos WHERE id = ?1";
  auto status = TRY(app.db->prepare(kStatus));
  for (const TodoId& id : ids) {
    // SQLite refuses new bindings on a statement that has been stepped and not reset; one prepared
    // statement serves the whole loop.
    TRY(status.reset());
    status.bind(1, id.str());
    if (!TRY(status.step())) return CoreError::not_found("todo", id.str());
    if (TRY(status.text(0)) != todo_status_text(TodoStatus::Open)) {
      return CoreError::validation("ids", "todo reorder only accepts open todos");
    }
  }
  TRY(status.reset());  // no read may stay open across the writes
  Json listed = TRY(write_manual_order(app, kSetOrder, ids));
  // One entry covers the whole reorder. It is filed under the first listed id, and its payload
  // carries the ids of the list.
  TRY(log_operation(app, "todo", ids.front().str(), "todo.reorder", Json{{"ids", std::move(listed)}}));
  return {};
}

// Takes a statement with its parameters already bound and keeps the order of the query. The first
// failing step or row ends the read with that error instead of a partial list.
Result<std::vector<TodoSummary>> read_todo_summaries(Statement& list) {
  std::vector<TodoSummary> todos;
  while (TRY(list.step())) todos.push_back(TRY(todo_summary_from_row(list)));
  return todos;
}

}  // namespace

// Both sides must agree on being deleted. Open to completed compares false with false and is
// allowed; open to deleted compares false with true and is refused. Setting the same status again
// is allowed for each status.
bool todo_status_change_allowed(TodoStatus from, TodoStatus to) {
  return (from == TodoStatus::Deleted) == (to == TodoStatus::Deleted);
}

Result<Todo> find_todo(App& app, const TodoId& id) {
  static constexpr std::string_view kFind =
      "SELECT id, title, description, status, priority, due_at, completed_at, linked_idea_id, linked_event_id, "
      "sort_order, created_at, updated_at, deleted_at FROM todos WHERE id = ?1";
  auto find = TRY(app.db->prepare(kFind));
  find.bind(1, id.str());
  if (!TRY(find.step())) return CoreError::not_found("todo", id.str());
  return todo_from_row(find);
}

// The checks run in the order title, description, idea, and the first failure is the one reported.
// The title is stored as given, with any surrounding white space.
Result<std::string> create_todo(App& app, std::string_view title, const std::optional<std::string>& description,
                                TodoStatus status, std::optional<int64_t> due_at,
                                const std::optional<std::string>& idea) {
  TRY(validate_title(title));
  TRY(check_description(description));
  std::optional<IdeaId> idea_id = TRY(check_linked_idea(app, idea));
  return run_in_transaction(
      *app.db, [&]() { return apply_todo_create(app, title, description, status, due_at, idea_id); });
}

Result<Todo> update_todo(App& app, const TodoId& id, const std::optional<std::string>& title,
                         const std::optional<std::string>& description, std::optional<int64_t> due_at,
                         const std::optional<std::string>& idea) {
  // A given title already satisfies the rule that an edit needs a field; without one, any of the
  // other three will do. An edit with a title alone also passes with an empty idea_id and so
  // removes the link.
  if (title) {
    TRY(validate_title(*title));
  } else if (!description && !due_at && !idea) {
    return CoreError::validation("edit", "todo edit requires at least one field");
  }
  TRY(check_description(description));
  std::optional<IdeaId> idea_id = TRY(check_linked_idea(app, idea));
  return run_in_transaction(
      *app.db, [&]() { return apply_todo_update(app, id, title, description, due_at, idea_id); });
}

// Only the reason is checked up front. Whether the change is allowed depends on the stored status,
// which apply_todo_status reads inside the transaction.
Status set_todo_status(App& app, const TodoId& id, TodoStatus status, std::string_view reason) {
  TRY(check_reason(reason));
  return run_in_transaction(*app.db, [&]() { return apply_todo_status(app, id, status, reason); });
}

Status reorder_todos(App& app, const std::vector<TodoId>& ids) {
  // Also protects apply_todo_reorder, which logs under the first id of the list.
  if (ids.empty()) return CoreError::validation("ids", "requires at least one todo id");
  std::set<std::string_view> seen;
  for (const TodoId& id : ids) {
    // A repeated id would be numbered twice: a, b, a would leave a at 2 and nobody at 0.
    if (!seen.insert(id.str()).second) return CoreError::validation("ids", "todo reorder contains duplicate id");
  }
  return run_in_transaction(*app.db, [&]() { return apply_todo_reorder(app, ids); });
}

// Removes the row itself, unlike a status change. The log entry has an empty payload, so it
// records the id but not the title or other content.
Status delete_todo(App& app, const TodoId& id) {
  static constexpr std::string_view kDelete = "DELETE FROM todos WHERE id = ?1";
  return run_in_transaction(*app.db, [&]() -> Status {
    auto remove = TRY(app.db->prepare(kDelete));
    remove.bind(1, id.str());
    TRY(remove.run());
    TRY(log_operation(app, "todo", id.str(), "todo.delete", Json::object()));
    return {};
  });
}

Result<Todo> get_todo(App& app, const TodoId& id) { return find_todo(app, id); }

// Picks one of four query shapes, each with a variant for one idea: no status filter, one status
// in manual order, one by completion, and two statuses. Each leaves out rows with deleted_at set
// and ends its ordering with id, so rows with equal keys still come in a fixed order.
Result<std::vector<TodoSummary>> list_todos(App& app, const std::optional<std::vector<TodoStatus>>& statuses,
                                            const std::optional<std::string>& idea) {
  static constexpr std::string_view kAll =
      "SELECT id, title, status, due_at, linked_idea_id, sort_order, updated_at FROM todos "
      "WHERE deleted_at IS NULL ORDER BY sort_order ASC, created_at ASC, id ASC";
  static constexpr std::string_view kAllForIdea =
      "SELECT id, title, status, due_at, linked_idea_id, sort_order, updated_at FROM todos "
      "WHERE deleted_at IS NULL AND linked_idea_id = ?1 ORDER BY sort_order ASC, created_at ASC, id ASC";
  static constexpr std::string_view kOneInManualOrder =
      "SELECT id, title, status, due_at, linked_idea_id, sort_order, updated_at FROM todos "
      "WHERE deleted_at IS NULL AND status = ?1 ORDER BY sort_order ASC, created_at ASC, id ASC";
  static constexpr std::string_view kOneInManualOrderForIdea =
      "SELECT id, title, status, due_at, linked_idea_id, sort_order, updated_at FROM todos "
      "WHERE deleted_at IS NULL AND status = ?1 AND linked_idea_id = ?2 ORDER BY sort_order ASC, created_at ASC, id ASC";
  static constexpr std::string_view kOneByCompletion =
      "SELECT id, title, status, due_at, linked_idea_id, sort_order, updated_at FROM todos "
      "WHERE deleted_at IS NULL AND status = ?1 ORDER BY completed_at DESC, updated_at DESC, id ASC";
  static constexpr std::string_view kOneByCompletionForIdea =
      "SELECT id, title, status, due_at, linked_idea_id, sort_order, updated_at FROM todos "
      "WHERE deleted_at IS NULL AND status = ?1 AND linked_idea_id = ?2 "
      "ORDER BY completed_at DESC, updated_at DESC, id ASC";
  static constexpr std::string_view kTwo =
      "SELECT id, title, status, due_at, linked_idea_id, sort_order, updated_at FROM todos "
      "WHERE deleted_at IS NULL AND status IN (?1, ?2) ORDER BY sort_order ASC, created_at ASC, id ASC";
  static constexpr std::string_view kTwoForIdea =
      "SELECT id, title, status, due_at, linked_idea_id, sort_order, updated_at FROM todos "
      "WHERE deleted_at IS NULL AND status IN (?1, ?2) AND linked_idea_id = ?3 "
      "ORDER BY sort_order ASC, created_at ASC, id ASC";

  std::optional<IdeaId> idea_id;
  // Parsed but not looked up: an unknown idea gives an empty list, a malformed id an error, even
  // when the status list is empty.
  if (idea) idea_id = TRY(parse_idea_id(*idea));

  if (!statuses) {
    auto list = TRY(app.db->prepare(idea_id ? kAllForIdea : kAll));
    if (idea_id) list.bind(1, idea_id->str());
    return read_todo_summaries(list);
  }
  if (statuses->empty()) return std::vector<TodoSummary>();
  if (statuses->size() > 2) {
    return CoreError::validation("statuses", "todo list supports at most two statuses");
  }
  if (statuses->size() == 1) {
    TodoStatus status = statuses->front();
    bool by_completion = status == TodoStatus::Completed;
    std::string_view sql = by_completion ? (idea_id ? kOneByCompletionForIdea : kOneByCompletion)
                                         : (idea_id ? kOneInManualOrderForIdea : kOneInManualOrder);
    auto list = TRY(app.db->prepare(sql));
    list.bind(1, todo_status_text(status));
    if (idea_id) list.bind(2, idea_id->str());
    return read_todo_summaries(list);
  }
  auto list = TRY(app.db->prepare(idea_id ? kTwoForIdea : kTwo));
  // Naming the same status twice is harmless, since IN still returns each row once. The idea takes
  // the parameter after the statuses: ?3 here, ?2 for one status and ?1 for none.
  list.bind(1, todo_status_text((*statuses)[0])).bind(2, todo_status_text((*statuses)[1]));
  if (idea_id) list.bind(3, idea_id->str());
  return read_todo_summaries(list);
}

}  // namespace lumeno::core
