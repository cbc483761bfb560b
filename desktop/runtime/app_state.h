// AppState is the one state the shell registers at start-up and hands to every command: the
// vault folder, the opened App behind the service lock, and the current role behind a lock of
// its own. It is made once, before any call, and lives until the process ends.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>

#include "core/app.h"
#include "core/role.h"
#include "desktop/runtime/service_lock.h"

namespace lumeno::desktop {

// The role as the permission gate reads it; held only for that check.
struct RoleCell {
  std::mutex mutex;
  core::Role role = core::Role::WriteFull;
};

struct AppState {
  // The App behind the lock is the vault opened as the user, and is opened that way again
  // after a restore.
  AppState(std::filesystem::path vault, core::App opened, core::Role current = core::Role::WriteFull)
      : vault_dir(std::move(vault)), app(ServiceLock::create(std::move(opened), reopen_as_user(vault_dir))) {
    role.role = current;
  }

  static ServiceLock::Reopen reopen_as_user(std::filesystem::path vault);

  std::filesystem::path vault_dir;
  std::shared_ptr<ServiceLock> app;
  RoleCell role;
};

// The service lock, under the two names that mark a command's intent; both take the same
// exclusive lock. on_granted follows ServiceLock::acquire's rule: it only hands the guard on.
void app_for_write(AppState& state, ServiceLock::Waiter on_granted);
void app_for_read(AppState& state, ServiceLock::Waiter on_granted);

}  // namespace lumeno::desktop
