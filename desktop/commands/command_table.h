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

#include <functional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "core/app.h"
#include "core/json_text.h"
#include "core/result.h"
#include "desktop/runtime/app_state.h"
#include "desktop/runtime/command_args.h"
#include "desktop/runtime/command_result.h"

namespace lumeno::desktop {

enum class Gate { None, WriteSafe, WriteFull };
enum class LockUse { None, Read, Write };

// Runs under the service lock: parses the ids, calls the core and builds the JSON answer
// before the lock is let go. A failure becomes its error payload, still under the lock.
struct UsesApp {
  std::function<core::Result<core::Json>(core::App&)> run;
};

// The commands that take no lock: they read the state (its vault folder) or nothing at all,
// and answer whatever they answer, error payloads of their own included.
struct UsesState {
  std::function<CommandResult(AppState&)> run;
};

// backup_restore: after its own check, made without any lock, it takes the service lock as a
// writer and may close the App and open the vault again under it.
struct ReplacesApp {
  std::function<core::Result<core::Json>(AppState&, AppGuard&)> run;
};

// Work between the gate and the lock (todo_add parses its status there); its failure is
// answered by its error payload without taking the lock.
struct BeforeLock {
  std::function<core::Result<UsesApp>()> run;
};

// What decoding hands on; a CommandResult answers at once, before any gate or lock.
using CommandPlan = std::variant<UsesApp, UsesState, BeforeLock, ReplacesApp, CommandResult>;

using CommandDecoder = std::function<core::Result<CommandPlan>(const CommandArgs&)>;

struct CommandSpec {
  std::string_view name;
  Gate gate;
  LockUse lock;
  CommandDecoder decode;
};

// Every command of the application.
const std::vector<CommandSpec>& command_table();

// Exact, case-sensitive byte comparison of whole names.
const CommandSpec* find_command(std::span<const CommandSpec> table, std::string_view name);

}  // namespace lumeno::desktop
