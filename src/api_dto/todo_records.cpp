#include "api_dto/todo_records.h"

#include "api_dto/json_values.h"

namespace lumeno::core {

Json todo_status_to_json(TodoStatus status) { return Json(std::string(todo_status_text(status))); }

Json todo_to_json(const Todo& todo) {
  Json out = Json::object();
  out["id"] = todo.id.value;
  out["title"] = todo.title;
  out["description"] = json_or_null(todo.description);
  out["status"] = todo_status_to_json(todo.status);
  out["due_at"] = json_or_null(todo.due_at);
  // Copied as stored, without a check against the status.
  out["completed_at"] = json_or_null(todo.completed_at);
  out["linked_idea_id"] = json_or_null(todo.linked_idea_id);
  out["linked_event_id"] = json_or_null(todo.linked_event_id);
  out["sort_order"] = todo.sort_order;
  out["created_at"] = todo.created_at;
  out["updated_at"] = todo.updated_at;
  out["deleted_at"] = json_or_null(todo.deleted_at);
  return out;
}

Json todo_summary_to_json(const TodoSummary& summary) {
  Json out = Json::object();
  out["id"] = summary.id.value;
  out["title"] = summary.title;
  out["status"] = todo_status_to_json(summary.status);
  out["due_at"] = json_or_null(summary.due_at);
  out["linked_idea_id"] = json_or_null(summary.linked_idea_id);
  out["sort_order"] = summary.sort_order;
  out["updated_at"] = summary.updated_at;
  return out;
}

}  // namespace lumeno::core
