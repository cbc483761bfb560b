// What the runtime needs to know of a command: its name, the gate it passes, the lock it takes
// and the function that decodes its arguments and says what to run next (its plan). The
// runtime applies the gate and the lock it names, so the security policy is the same for
// every command; the table of the application's commands (desktop/commands/command_table.h) is
// one list of these, handed to the runtime when it is made.
#pragma once

#include <concepts>
#include <functional>
#include <span>
#include <string_view>
#include <type_traits>
#include <variant>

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
// before the lock is let go. A failure becomes its error payload, still under the lock. The
// work answers a Json tree, or a JsonText for a list long enough to be written directly.
struct UsesApp {
  using Work = std::function<core::Result<CommandValue>(core::App&)>;

  UsesApp() = default;
  template <class F>
    requires std::invocable<F&, core::App&>
  UsesApp(F work) : run(as_value(std::move(work))) {}  // NOLINT: a command's work is its plan

  Work run;

 private:
  template <class F>
  static Work as_value(F work) {
    using Made = std::invoke_result_t<F&, core::App&>;
    if constexpr (std::is_same_v<Made, core::Result<CommandValue>>) {
      return work;
    } else {
      return [work = std::move(work)](core::App& app) -> core::Result<CommandValue> {
        Made made = work(app);
        if (!made.ok()) return made.release_error();
        return CommandValue(made.release_value());
      };
    }
  }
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

// Exact, case-sensitive byte comparison of whole names.
const CommandSpec* find_command(std::span<const CommandSpec> table, std::string_view name);

}  // namespace lumeno::desktop
