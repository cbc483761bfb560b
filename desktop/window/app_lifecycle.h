// The program's start and end around the window: setup_app finds the vault folder, opens it
// through the runtime's open_app (the start-up backup with it) and makes the command runtime;
// on_run_event takes the exit backup once the data commands in flight are done.
#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "desktop/runtime/app_state.h"
#include "desktop/runtime/command_runtime.h"
#include "desktop/runtime/start_and_exit.h"
#include "desktop/runtime/vocabulary.h"
#include "desktop/window/vault_dir.h"

namespace lumeno::desktop {

// The shell's one managed state: the AppState, the runtime that serves the page's calls on
// it, and, from the exit on, the hold on the service lock that keeps every later command out.
struct ManagedState {
  // Destroyed in reverse: the hold goes, then the runtime (waiting for its calls), then the
  // AppState the runtime refers to.
  std::unique_ptr<AppState> app_state;
  std::unique_ptr<CommandRuntime> runtime;
  std::optional<AppGuard> exit_hold;
};

enum class RunEvent { Ready, ExitRequested, Exit };

// Fails when no data folder is found or the vault cannot be opened; a failed start-up backup is
// a line on `err` only.
core::Result<ManagedState> setup_app(const DataHomeEnvironment& env, std::ostream& err);

// On ExitRequested only: waits for the service lock (every data command that was in flight
// has then committed and written its journal line), keeps it, and takes the exit backup
// through a second opening of the vault. A vault that cannot be opened again is left silently.
void on_run_event(ManagedState* state, RunEvent event, std::ostream& err);

}  // namespace lumeno::desktop
