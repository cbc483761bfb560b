// The status-change and trash commands: moving one idea or many along the workflow, the soft
// delete into the trash, the hard delete, emptying the trash, restoring an idea and listing
// the trash. Idea ids are parsed under the service lock; state references and reasons go to
// the core as sent.
#pragma once

#include "desktop/runtime/command_spec.h"

namespace lumeno::desktop {

core::Result<CommandPlan> idea_status(const CommandArgs& args);
core::Result<CommandPlan> idea_bulk_status(const CommandArgs& args);
core::Result<CommandPlan> idea_delete(const CommandArgs& args);
core::Result<CommandPlan> idea_hard_delete(const CommandArgs& args);
core::Result<CommandPlan> idea_empty_trash(const CommandArgs& args);
core::Result<CommandPlan> idea_restore(const CommandArgs& args);
core::Result<CommandPlan> trash_list(const CommandArgs& args);

}  // namespace lumeno::desktop
