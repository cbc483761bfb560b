// Todos: a flat list of small tasks beside the ideas, each with a status (open, completed,
// deleted), an optional link to one idea and a manual position among the open todos.
// Completing or marking a todo deleted also leaves a decision record. The todo commands, the
// idea lookup, calendar events and decision records reach todos through these functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api_dto/todo_records.h"
#include "core/app.h"
#include "core/ids.h"
#include "core/result.h"

namespace lumeno::core {

// Whether a todo with status `from` may be given status `to`: a deleted todo never leaves
// "deleted", and only a deleted todo may be set to it.
bool todo_status_change_allowed(TodoStatus from, TodoStatus to);

// Any row, whatever its status or deleted_at; NotFound names the entity "todo".
Result<Todo> find_todo(App& app, const TodoId& id);

// The idea is an id text; an idea in the trash may be linked. Returns the new id.
Result<std::string> create_todo(App& app, std::string_view title, const std::optional<std::string>& description,
                                TodoStatus status, std::optional<int64_t> due_at,
                                const std::optional<std::string>& idea);

// Title, description and due time merge; the idea link is replaced (left out: unlinked).
Result<Todo> update_todo(App& app, const TodoId& id, const std::optional<std::string>& title,
                         const std::optional<std::string>& description, std::optional<int64_t> due_at,
                         const std::optional<std::string>& idea);

Status set_todo_status(App& app, const TodoId& id, TodoStatus status, std::string_view reason);

// Numbers the listed open todos 0, 1, 2, ... in list order; the others keep their place.
Status reorder_todos(App& app, const std::vector<TodoId>& ids);

// Deleting an id that names no todo still succeeds and is logged.
Status delete_todo(App& app, const TodoId& id);

Result<Todo> get_todo(App& app, const TodoId& id);

// No status list: every todo; an empty list: nothing; one or two statuses: those only; more
// is refused. Completed todos alone come newest completion first, any other list in manual
// order.
Result<std::vector<TodoSummary>> list_todos(App& app, const std::optional<std::vector<TodoStatus>>& statuses,
                                            const std::optional<std::string>& idea);

}  // namespace lumeno::core
