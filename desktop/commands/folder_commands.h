// The folder commands: the folder tree and its idea counts, the tree edits (create, rename,
// move, reorder, delete) and filing an idea in a folder or taking it out. Ids are parsed
// under the service lock; the tree's rules belong to the core.
#pragma once

#include "desktop/runtime/command_spec.h"

namespace lumeno::desktop {

core::Result<CommandPlan> idea_folder_list(const CommandArgs& args);
core::Result<CommandPlan> idea_folder_idea_counts(const CommandArgs& args);
core::Result<CommandPlan> idea_folder_create(const CommandArgs& args);
core::Result<CommandPlan> idea_folder_rename(const CommandArgs& args);
core::Result<CommandPlan> idea_folder_move(const CommandArgs& args);
core::Result<CommandPlan> idea_folder_reorder(const CommandArgs& args);
core::Result<CommandPlan> idea_folder_delete(const CommandArgs& args);
core::Result<CommandPlan> idea_set_folder(const CommandArgs& args);

}  // namespace lumeno::desktop
