// The workflow commands: the one workflow with its states and transitions, and the four edits
// of the map (save or delete a state, save or delete a transition). State and transition ids
// go to the core as sent; the edits write no log.
#pragma once

#include "desktop/runtime/command_spec.h"

namespace lumeno::desktop {

core::Result<CommandPlan> workflow_get(const CommandArgs& args);
core::Result<CommandPlan> workflow_state_save(const CommandArgs& args);
core::Result<CommandPlan> workflow_state_delete(const CommandArgs& args);
core::Result<CommandPlan> workflow_transition_save(const CommandArgs& args);
core::Result<CommandPlan> workflow_transition_delete(const CommandArgs& args);

}  // namespace lumeno::desktop
