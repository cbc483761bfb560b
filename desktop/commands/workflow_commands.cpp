/*
 * Each command works in two steps: its arguments are decoded at once, and the work on the core is
 * wrapped in a UsesApp closure that receives the app later. An argument that fails to decode
 * therefore ends the command before a plan exists.
 */
#include "desktop/commands/workflow_commands.h"

#include <string>

#include "api_dto/workflow_json.h"
#include "core/workflow.h"

namespace lumeno::desktop {

namespace {

using core::Json;

}  // namespace

core::Result<CommandPlan> workflow_get(const CommandArgs&) {
  return CommandPlan(UsesApp{[](core::App& app) -> core::Result<Json> {
    auto definition = TRY(core::get_workflow(app));
    return core::serialize_workflow_definition(definition);
  }});
}

core::Result<CommandPlan> workflow_state_save(const CommandArgs& args) {
  auto state = TRY(args.record("workflowState", core::deserialize_workflow_state_arg));
  // The state is captured by value because the closure is returned inside the plan, after this
  // function's locals are gone.
  return CommandPlan(UsesApp{[state](core::App& app) -> core::Result<Json> {
    auto stored = TRY(core::save_workflow_state(app, state));
    // The answer is built from the record the core returned, not from the one sent.
    return core::serialize_workflow_state(stored);
  }});
}

core::Result<CommandPlan> workflow_state_delete(const CommandArgs& args) {
  auto id = TRY(args.text("stateId"));
  return CommandPlan(UsesApp{[id](core::App& app) -> core::Result<Json> {
    TRY(core::delete_workflow_state(app, id));
    // Reached only when the delete succeeded; an error leaves through TRY above.
    return Json(nullptr);
  }});
}

core::Result<CommandPlan> workflow_transition_save(const CommandArgs& args) {
  auto transition = TRY(args.record("transition", core::deserialize_workflow_transition_arg));
  return CommandPlan(UsesApp{[transition](core::App& app) -> core::Result<Json> {
    auto stored = TRY(core::save_workflow_transition(app, transition));
    return core::serialize_workflow_transition(stored);
  }});
}

core::Result<CommandPlan> workflow_transition_delete(const CommandArgs& args) {
  auto id = TRY(args.text("transitionId"));
  return CommandPlan(UsesApp{[id](core::App& app) -> core::Result<Json> {
    TRY(core::delete_workflow_transition(app, id));
    return Json(nullptr);
  }});
}

}  // namespace lumeno::desktop
