// Stand-in for the core's permission role until it lands in core/role.h; removed then.
#pragma once

#include <cstdint>
#include <string>

#include "core/result.h"

namespace lumeno::core {

// Listed from least to most permitted, because check_role compares roles with >=; a new role has
// to be inserted at its rank.
enum class Role : uint8_t { ReadOnly, ProposeOnly, WriteSafe, WriteFull };

inline std::string role_text(Role role) {
  switch (role) {
    case Role::ReadOnly:
      return "read_only";
    case Role::ProposeOnly:
      return "propose_only";
    case Role::WriteSafe:
      return "write_safe";
    case Role::WriteFull:
      return "write_full";
  }
  return "read_only";
}

// With need_full false, WriteSafe and WriteFull pass and ProposeOnly gets the error; with it true,
// only WriteFull passes.
inline Status check_role(Role role, bool need_full) {
  Role required = need_full ? Role::WriteFull : Role::WriteSafe;
  if (role >= required) return {};
  return plain("permission denied: current role '" + role_text(role) + "' requires '" + role_text(required) + "'");
}

}  // namespace lumeno::core
