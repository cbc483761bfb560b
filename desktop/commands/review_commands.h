// The review commands: the weighted perspectives, the votes cast on an idea under them, and
// the decision records of ideas and todos. Perspective, vote and decision ids go to the core
// unchecked; only the idea id of a vote is parsed here, under the service lock.
#pragma once

#include "desktop/runtime/command_spec.h"

namespace lumeno::desktop {

core::Result<CommandPlan> perspective_list(const CommandArgs& args);
core::Result<CommandPlan> perspective_add(const CommandArgs& args);
core::Result<CommandPlan> perspective_remove(const CommandArgs& args);
core::Result<CommandPlan> vote_list(const CommandArgs& args);
core::Result<CommandPlan> vote_add(const CommandArgs& args);
core::Result<CommandPlan> vote_delete(const CommandArgs& args);
core::Result<CommandPlan> decision_add(const CommandArgs& args);
core::Result<CommandPlan> decision_list(const CommandArgs& args);

}  // namespace lumeno::desktop
