// How long a test waits for what comes at once when all is well: a guard against a hung test,
// which then fails instead of hanging; nothing measures speed with it.
#pragma once

#include <chrono>

namespace lumeno::testing {

inline constexpr std::chrono::seconds kPatience{60};

}  // namespace lumeno::testing
