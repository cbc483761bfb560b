/*
 * Compares roles by their enum number and words the refusal with both role names.
 */
#include "core/role.h"

#include <string>

namespace lumeno::core {

std::string_view role_text(Role role) {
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
  // Reached only by a number outside the enum, which then reads as the lowest role.
  return "read_only";
}

Status check_role(Role role, bool needs_full) {
  Role required = needs_full ? Role::WriteFull : Role::WriteSafe;
  if (role >= required) return {};
  return plain("permission denied: current role '" + std::string(role_text(role)) + "' requires '" +
               std::string(role_text(required)) + "'");
}

}  // namespace lumeno::core
