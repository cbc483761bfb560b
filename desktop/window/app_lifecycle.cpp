#include "desktop/window/app_lifecycle.h"

#include <future>

#include "desktop/commands/command_table.h"

namespace lumeno::desktop {

core::Result<ManagedState> setup_app(const DataHomeEnvironment& env, std::ostream& err) {
  std::filesystem::path vault_dir = TRY(resolve_vault_dir(env));
  ManagedState state;
  state.app_state = TRY(open_app(vault_dir, core::Role::WriteFull, err));
  state.runtime = std::make_unique<CommandRuntime>(*state.app_state, command_table());
  return state;
}

void on_run_event(ManagedState* state, RunEvent event, std::ostream& err) {
  if (event != RunEvent::ExitRequested) return;
  if (state == nullptr || state->app_state == nullptr) return;
  if (!state->exit_hold) {
    // The lock serves its waiters in order: once it is ours, every command that asked before
    // has finished its core work, and none that asks later gets it.
    std::promise<AppGuard> granted;
    std::future<AppGuard> guard = granted.get_future();
    app_for_write(*state->app_state, [&granted](AppGuard held) mutable { granted.set_value(std::move(held)); });
    state->exit_hold.emplace(guard.get());
  }
  exit_backup(*state->app_state, err);
}

}  // namespace lumeno::desktop
