// The seven todo commands, as rows of the command table: each decodes its keys and says what
// to run under the service lock. todo_add parses its status between the gate and the lock;
// every id and the list filter are parsed under the lock, and a malformed one never reaches
// the core.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/ids.h"
#include "core/result.h"
#include "desktop/runtime/command_args.h"
#include "desktop/runtime/command_spec.h"

namespace lumeno::desktop {

// The status filter of todo_list: "statuses" when given (even empty), else "status", else
// none. The first text that is no status fails the whole filter; no length check here.
core::Result<std::optional<std::vector<core::TodoStatus>>> todo_status_filter(
    const std::optional<std::string>& status, const std::optional<std::vector<std::string>>& statuses);

core::Result<CommandPlan> todo_list(const CommandArgs& args);
core::Result<CommandPlan> todo_get(const CommandArgs& args);
core::Result<CommandPlan> todo_add(const CommandArgs& args);
core::Result<CommandPlan> todo_edit(const CommandArgs& args);
core::Result<CommandPlan> todo_status(const CommandArgs& args);
core::Result<CommandPlan> todo_delete(const CommandArgs& args);
core::Result<CommandPlan> todo_reorder(const CommandArgs& args);

}  // namespace lumeno::desktop
