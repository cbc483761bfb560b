// The todo records the core hands out: a whole todo (Todo) and a todo in a list (TodoSummary),
// with their JSON objects. A todo's priority is kept in the record but is not part of its JSON.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/ids.h"
#include "core/json_text.h"

namespace lumeno::core {

struct Todo {
  TodoId id;
  std::string title;
  std::optional<std::string> description;
  TodoStatus status = TodoStatus::Open;
  int64_t priority = 0;  // stored, never written to JSON
  std::optional<int64_t> due_at;
  std::optional<int64_t> completed_at;
  std::optional<IdeaId> linked_idea_id;
  std::optional<EventId> linked_event_id;
  int64_t sort_order = 0;
  int64_t created_at = 0;
  int64_t updated_at = 0;
  std::optional<int64_t> deleted_at;
};

struct TodoSummary {
  TodoId id;
  std::string title;
  TodoStatus status = TodoStatus::Open;
  std::optional<int64_t> due_at;
  std::optional<IdeaId> linked_idea_id;
  int64_t sort_order = 0;
  int64_t updated_at = 0;
};

// "open", "completed" or "deleted" as a JSON string.
Json todo_status_to_json(TodoStatus status);
Json todo_to_json(const Todo& todo);
Json todo_summary_to_json(const TodoSummary& summary);

}  // namespace lumeno::core
