// The program's one start and one end around the vault, shared by the window and lumeno-cmdhost.
// open_app opens the vault as the user, takes the start-up backup and makes the AppState that
// every command is served on; exit_backup takes the exit backup through a second opening of the
// vault, so the first App is left alone (a command may still hold it).
#pragma once

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

#include "core/role.h"
#include "desktop/runtime/app_state.h"
#include "desktop/runtime/vocabulary.h"

namespace lumeno::desktop {

// Fails when the vault cannot be opened; a failed start-up backup is only a line on `err`.
core::Result<std::unique_ptr<AppState>> open_app(const std::filesystem::path& vault_dir, core::Role role,
                                                 std::ostream& err);

// What a program prints when its start fails: "Failed to setup app: error encountered during
// setup hook: {}".
std::string setup_failure_text(const core::Error& error);

// A vault that cannot be opened a second time is passed over without a line; a failed backup
// is one line on `err`. The caller makes sure no command still writes (its own order).
void exit_backup(const AppState& state, std::ostream& err);

}  // namespace lumeno::desktop
