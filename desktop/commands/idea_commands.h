// The idea commands: listing (by state, folder and order), text search, one idea with its
// decisions, todos and events, and the three edits (add from the desktop, edit title and body,
// manual order). Each decodes its arguments here and hands the runtime the work that runs
// under the service lock; the rules of ideas belong to the core.
#pragma once

#include "desktop/runtime/command_spec.h"

namespace lumeno::desktop {

core::Result<CommandPlan> idea_list(const CommandArgs& args);
core::Result<CommandPlan> idea_search(const CommandArgs& args);
core::Result<CommandPlan> idea_get(const CommandArgs& args);
core::Result<CommandPlan> idea_add(const CommandArgs& args);
core::Result<CommandPlan> idea_edit(const CommandArgs& args);
core::Result<CommandPlan> idea_reorder(const CommandArgs& args);

}  // namespace lumeno::desktop
