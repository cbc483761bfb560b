// Role is the level at which the client that drives the core acts; every writing command is
// let through only when its role reaches the level the command needs. check_role is that one
// rule; the command layer keeps the current role and calls it before touching the core.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/result.h"

namespace lumeno::core {

// Ordered: a higher value may do everything a lower one may.
enum class Role : uint8_t { ReadOnly = 0, ProposeOnly = 1, WriteSafe = 2, WriteFull = 3 };

std::string_view role_text(Role role);

// Passes when the role reaches write_full (needs_full) or write_safe (otherwise); the refusal
// is a plain message, not a CoreError, so the command layer reports it as an internal error.
Status check_role(Role role, bool needs_full);

}  // namespace lumeno::core
