#include "desktop/window/app_lifecycle.h"

#include <future>

#include "core/backup.h"
#include "core/vault_open.h"

namespace lumeno::desktop {

core::Result<ManagedState> setup_app(const DataHomeEnvironment& env, std::ostream& err) {
  std::filesystem::path vault_dir = TRY(resolve_vault_dir(env));
  core::App app = TRY(core::open_as_user(vault_dir));
  if (auto backup = core::auto_backup(app); !backup.ok()) {
    err << "auto backup on startup failed: " << backup.error().text() << "\n";
  }
  ManagedState state;
  state.app_state = std::make_unique<AppState>(vault_dir, std::move(app), core::Role::WriteFull);
  state.runtime = std::make_unique<CommandRuntime>(*state.app_state);
  return state;
}

std::string setup_failure_text(const core::Error& error) {
  return "Failed to setup app: error encountered during setup hook: " + error.text();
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
  std::filesystem::path vault_dir = state->app_state->vault_dir;
  core::Result<core::App> second = core::open_as_user(vault_dir);
  if (!second.ok()) return;
  if (auto backup = core::auto_backup(*second); !backup.ok()) {
    err << "auto backup on exit failed: " << backup.error().text() << "\n";
  }
}

}  // namespace lumeno::desktop
