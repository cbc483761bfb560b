// The five calendar-event commands, as rows of the command table: each decodes its keys and
// says what to run under the service lock. Only the event id is parsed here (under the lock);
// the linked idea and todo go to the core as the page sent them.
#pragma once

#include "core/result.h"
#include "desktop/runtime/command_args.h"
#include "desktop/runtime/command_spec.h"

namespace lumeno::desktop {

core::Result<CommandPlan> calendar_list(const CommandArgs& args);
core::Result<CommandPlan> calendar_get(const CommandArgs& args);
core::Result<CommandPlan> calendar_add(const CommandArgs& args);
core::Result<CommandPlan> calendar_edit(const CommandArgs& args);
core::Result<CommandPlan> calendar_delete(const CommandArgs& args);

}  // namespace lumeno::desktop
