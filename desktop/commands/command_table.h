// The table of the 58 commands: each row is a name, the gate it passes, the lock it takes and
// the function that decodes its arguments and says what to run next. The runtime applies the
// gate and the lock from the row, so a command is one decoding function plus one row:
//
//   core::Result<CommandPlan> idea_get(const CommandArgs& args) {
//     auto id = TRY(args.text("id"));
//     return UsesApp{[id](core::App& app) -> core::Result<core::Json> { ... }};
//   }
//
// A decoding failure is the shell's rejection text and ends the call before the gate.
#pragma once

#include <vector>

#include "desktop/runtime/command_spec.h"

namespace lumeno::desktop {

// Every command of the application.
const std::vector<CommandSpec>& command_table();

}  // namespace lumeno::desktop
