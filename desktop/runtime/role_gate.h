// The permission gate of the commands that change data: it reads the current role under the
// role lock, checks it and lets go of that lock before anything else happens, so the role lock
// and the service lock are never held together.
#pragma once

#include <optional>
#include <string>

#include "desktop/runtime/app_state.h"

namespace lumeno::desktop {

// Nothing when the role passes; otherwise the error payload the command answers with (the
// refusal carries no CoreError, so it reads "internal server error").
std::optional<std::string> ensure_write_permission(AppState& state, bool need_full);

}  // namespace lumeno::desktop
