/*
 * Builds the plans that move ideas between workflow states and into and out of the trash. Handlers
 * with arguments decode them first and capture copies, because the lambda runs later, when the
 * runtime supplies the App. Inside the lambda the ids are parsed before the core call, so a
 * malformed one ends the command with nothing changed. The answer is null, a value the core
 * returned, or the array of trash entries.
 */
#include "desktop/commands/status_commands.h"

#include <string>

#include "core/idea_operations.h"
#include "core/trash.h"
#include "desktop/runtime/command_json.h"
#include "desktop/runtime/id_lists.h"

namespace lumeno::desktop {

namespace {

using core::Json;

}  // namespace

core::Result<CommandPlan> idea_status(const CommandArgs& args) {
  auto text = TRY(args.text("id"));
  auto state = TRY(args.text("workflowStateId"));
  auto reason = TRY(args.text("reason"));
  return CommandPlan(UsesApp{[text, state, reason](core::App& app) -> core::Result<Json> {
    auto id = TRY(core::parse_idea_id(text));
    TRY(core::set_idea_status(app, id, state, reason));
    return Json(nullptr);
  }});
}

// One malformed id stops the whole move before any idea is touched.
core::Result<CommandPlan> idea_bulk_status(const CommandArgs& args) {
  auto texts = TRY(args.text_list("ids"));
  auto state = TRY(args.text("workflowStateId"));
  auto reason = TRY(args.text("reason"));
  return CommandPlan(UsesApp{[texts, state, reason](core::App& app) -> core::Result<Json> {
    auto ids = TRY(parse_idea_ids(texts));
    // The whole list goes to the core in one call, not one set_idea_status call per id, and the
    // core's result is passed on as the answer.
    auto moved = TRY(core::bulk_set_idea_status(app, ids, state, reason));
    return Json(moved);
  }});
}

core::Result<CommandPlan> idea_delete(const CommandArgs& args) {
  auto text = TRY(args.text("id"));
  auto reason = TRY(args.text("reason"));
  return CommandPlan(UsesApp{[text, reason](core::App& app) -> core::Result<Json> {
    auto id = TRY(core::parse_idea_id(text));
    TRY(core::delete_idea(app, id, reason));
    return Json(nullptr);
  }});
}

core::Result<CommandPlan> idea_hard_delete(const CommandArgs& args) {
  // Only the id is decoded. Unlike idea_delete, this command asks for no reason, and one sent
  // along is not read.
  auto text = TRY(args.text("id"));
  return CommandPlan(UsesApp{[text](core::App& app) -> core::Result<Json> {
    auto id = TRY(core::parse_idea_id(text));
    TRY(core::hard_delete_idea(app, id));
    return Json(nullptr);
  }});
}

core::Result<CommandPlan> idea_empty_trash(const CommandArgs&) {
  return CommandPlan(UsesApp{[](core::App& app) -> core::Result<Json> {
    auto removed = TRY(core::empty_trash(app));
    return Json(removed);
  }});
}

// An empty target text is a reference like any other; only its absence means "where it was".
core::Result<CommandPlan> idea_restore(const CommandArgs& args) {
  auto text = TRY(args.text("id"));
  auto target = TRY(args.optional_text("workflowStateId"));
  return CommandPlan(UsesApp{[text, target](core::App& app) -> core::Result<Json> {
    auto id = TRY(core::parse_idea_id(text));
    // The answer is the state id that the core returns, so a caller that sent no target still
    // learns where the idea went.
    auto state_id = TRY(core::restore_idea(app, id, target));
    return Json(state_id);
  }});
}

core::Result<CommandPlan> trash_list(const CommandArgs&) {
  return CommandPlan(UsesApp{[](core::App& app) -> core::Result<Json> {
    auto entries = TRY(core::list_trash(app));
    return json_array(entries, core::trash_entry_to_json);
  }});
}

}  // namespace lumeno::desktop
