#include "desktop/runtime/app_state.h"

#include "core/vault_open.h"

namespace lumeno::desktop {

ServiceLock::Reopen AppState::reopen_as_user(std::filesystem::path vault) {
  return [vault = std::move(vault)]() { return core::open_as_user(vault); };
}

void app_for_write(AppState& state, ServiceLock::Waiter on_granted) {
  // A clone of the shared handle, so the guard may outlive this borrow of the state.
  std::shared_ptr<ServiceLock> lock = state.app;
  lock->acquire(std::move(on_granted));
}

void app_for_read(AppState& state, ServiceLock::Waiter on_granted) { app_for_write(state, std::move(on_granted)); }

}  // namespace lumeno::desktop
