#include "desktop/commands/todo_commands.h"

#include "api_dto/todo_records.h"
#include "core/todo.h"
#include "desktop/runtime/id_lists.h"

namespace lumeno::desktop {

using core::Json;
using core::Result;

Result<std::optional<std::vector<core::TodoStatus>>> todo_status_filter(
    const std::optional<std::string>& status, const std::optional<std::vector<std::string>>& statuses) {
  using Filter = std::optional<std::vector<core::TodoStatus>>;
  // An empty list gives a filter that is present but holds no status, a different value from no
  // filter at all. When both arguments arrive, status is not even parsed.
  if (statuses) {
    std::vector<core::TodoStatus> parsed;
    parsed.reserve(statuses->size());
    // Order and duplicates are kept: the same status sent twice gives two entries.
    for (const std::string& text : *statuses) parsed.push_back(TRY(core::parse_todo_status(text)));
    return Filter(std::move(parsed));
  }
  if (status) return Filter(std::vector<core::TodoStatus>{TRY(core::parse_todo_status(*status))});
  return Filter();
}

Result<CommandPlan> todo_list(const CommandArgs& args) {
  auto status = TRY(args.optional_text("status"));
  auto statuses = TRY(args.optional_text_list("statuses"));
  auto idea = TRY(args.optional_text("idea"));
  return CommandPlan(UsesApp{[status, statuses, idea](core::App& app) -> Result<Json> {
    auto filter = TRY(todo_status_filter(status, statuses));
    // The idea goes on as the optional text it arrived as; unlike the statuses, it is not parsed
    // in this handler.
    auto todos = TRY(core::list_todos(app, filter, idea));
    Json out = Json::array();
    for (const core::TodoSummary& todo : todos) out.push_back(core::todo_summary_to_json(todo));
    return out;
  }});
}

Result<CommandPlan> todo_get(const CommandArgs& args) {
  auto id = TRY(args.text("id"));
  return CommandPlan(UsesApp{[id](core::App& app) -> Result<Json> {
    auto todo_id = TRY(core::parse_todo_id(id));
    return core::todo_to_json(TRY(core::get_todo(app, todo_id)));
  }});
}

Result<CommandPlan> todo_add(const CommandArgs& args) {
  auto title = TRY(args.text("title"));
  auto description = TRY(args.optional_text("description"));
  auto status = TRY(args.text("status"));
  auto due_at = TRY(args.optional_integer("dueAt"));
  auto idea = TRY(args.optional_text("idea"));
  // The status is parsed before the lock, so a bad one never waits for it.
  return CommandPlan(BeforeLock{[title, description, status, due_at, idea]() -> Result<UsesApp> {
    // The inner lambda captures the typed value, so the text is not parsed again under the lock.
    // An error here means that no UsesApp work is returned.
    core::TodoStatus parsed = TRY(core::parse_todo_status(status));
    return UsesApp{[title, description, parsed, due_at, idea](core::App& app) -> Result<Json> {
      return Json(TRY(core::create_todo(app, title, description, parsed, due_at, idea)));
    }};
  }});
}

Result<CommandPlan> todo_edit(const CommandArgs& args) {
  auto id = TRY(args.text("id"));
  auto title = TRY(args.optional_text("title"));
  auto description = TRY(args.optional_text("description"));
  auto due_at = TRY(args.optional_integer("dueAt"));
  auto idea = TRY(args.optional_text("idea"));
  return CommandPlan(UsesApp{[id, title, description, due_at, idea](core::App& app) -> Result<Json> {
    auto todo_id = TRY(core::parse_todo_id(id));
    return core::todo_to_json(TRY(core::update_todo(app, todo_id, title, description, due_at, idea)));
  }});
}

Result<CommandPlan> todo_status(const CommandArgs& args) {
  auto id = TRY(args.text("id"));
  auto status = TRY(args.text("status"));
  auto reason = TRY(args.text("reason"));
  return CommandPlan(UsesApp{[id, status, reason](core::App& app) -> Result<Json> {
    auto todo_id = TRY(core::parse_todo_id(id));
    // The id is parsed first, so when both are malformed the error of the id is the one answered.
    auto parsed = TRY(core::parse_todo_status(status));
    TRY(core::set_todo_status(app, todo_id, parsed, reason));
    return Json(nullptr);
  }});
}

Result<CommandPlan> todo_delete(const CommandArgs& args) {
  auto id = TRY(args.text("id"));
  // Required of the caller, though a deleted todo keeps no reason.
  TRY(args.text("reason"));
  return CommandPlan(UsesApp{[id](core::App& app) -> Result<Json> {
    auto todo_id = TRY(core::parse_todo_id(id));
    TRY(core::delete_todo(app, todo_id));
    return Json(nullptr);
  }});
}

Result<CommandPlan> todo_reorder(const CommandArgs& args) {
  auto ids = TRY(args.text_list("ids"));
  return CommandPlan(UsesApp{[ids](core::App& app) -> Result<Json> {
    // The whole list is parsed before the core is called, so one malformed id leaves the order
    // untouched. The sequence of the ids is itself the request, which is why they go over in one
    // call.
    auto todo_ids = TRY(parse_todo_ids(ids));
    TRY(core::reorder_todos(app, todo_ids));
    return Json(nullptr);
  }});
}

}  // namespace lumeno::desktop
