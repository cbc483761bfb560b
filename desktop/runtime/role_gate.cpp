/*
 * Tests the state's role and turns a refusal into a payload.
 */
#include "desktop/runtime/role_gate.h"

#include "desktop/runtime/error_payload.h"

namespace lumeno::desktop {

std::optional<std::string> ensure_write_permission(AppState& state, bool need_full) {
  // The lambda bounds the lock_guard, so the mutex is free before the payload is built.
  core::Status checked = [&] {
    std::lock_guard lock(state.role.mutex);
    return core::check_role(state.role.role, need_full);
  }();
  if (checked.ok()) return std::nullopt;
  return core_error_payload(checked.error());
}

}  // namespace lumeno::desktop
