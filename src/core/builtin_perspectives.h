// The five built-in perspectives every vault carries, and the retired built-ins that are
// switched off. ensure_perspectives runs at every opening and is idempotent.
#pragma once

#include <string_view>
#include <utility>
#include <vector>

#include "core/app.h"
#include "core/result.h"

namespace lumeno::core {

// (name, description) in the order they are written.
const std::vector<std::pair<std::string_view, std::string_view>>& builtin_perspectives();
const std::vector<std::string_view>& retired_perspective_names();

Status ensure_perspectives(App& app);

}  // namespace lumeno::core
