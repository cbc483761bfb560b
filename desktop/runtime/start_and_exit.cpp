/*
 * Opens the vault and takes a backup at the start and at the end of a run. In both places a failed
 * backup only writes a line to err; at the start, the opening alone can make the result a failure.
 */
#include "desktop/runtime/start_and_exit.h"

#include "core/backup.h"
#include "core/vault_open.h"

namespace lumeno::desktop {

core::Result<std::unique_ptr<AppState>> open_app(const std::filesystem::path& vault_dir, core::Role role,
                                                 std::ostream& err) {
  core::App app = TRY(core::open_as_user(vault_dir));
  if (auto backup = core::auto_backup(app); !backup.ok()) {
    err << "auto backup on startup failed: " << backup.error().text_with_causes() << "\n";
  }
  // The App moves into the state only after the backup has used it.
  return std::make_unique<AppState>(vault_dir, std::move(app), role);
}

std::string setup_failure_text(const core::Error& error) {
  return "Failed to setup app: error encountered during setup hook: " + error.text();
}

void exit_backup(const AppState& state, std::ostream& err) {
  // This App is local, so it is destroyed when the function returns.
  core::Result<core::App> second = core::open_as_user(state.vault_dir);
  if (!second.ok()) return;
  if (auto backup = core::auto_backup(*second); !backup.ok()) {
    err << "auto backup on exit failed: " << backup.error().text_with_causes() << "\n";
  }
}

}  // namespace lumeno::desktop
