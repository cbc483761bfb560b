/*
 * Runs check_role over every pairing of the four roles with the safe and full write levels, and
 * compares each refusal with its exact text.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/role.h"

namespace lumeno::core {
namespace {

TEST(Roles, CheckRolePassesOrRefusesWithThePlainText) {
  struct Case {
    Role role;
    bool needs_full;
    // Empty when the role is sufficient, otherwise the whole expected message.
    std::optional<std::string> refusal;
  };
  // A role passes at its own level and below: write_safe passes the safe check but is refused the
  // full one.
  const Case cases[] = {
      {Role::ReadOnly, false, "permission denied: current role 'read_only' requires 'write_safe'"},
      {Role::ReadOnly, true, "permission denied: current role 'read_only' requires 'write_full'"},
      {Role::ProposeOnly, false, "permission denied: current role 'propose_only' requires 'write_safe'"},
      {Role::ProposeOnly, true, "permission denied: current role 'propose_only' requires 'write_full'"},
      {Role::WriteSafe, false, std::nullopt},
      {Role::WriteSafe, true, "permission denied: current role 'write_safe' requires 'write_full'"},
      {Role::WriteFull, false, std::nullopt},
      {Role::WriteFull, true, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(role_text(c.role)) + (c.needs_full ? " full" : " safe"));
    Status checked = check_role(c.role, c.needs_full);
    if (!c.refusal) {
      EXPECT_TRUE(checked.ok()) << checked.error().text();
      continue;
    }
    // Fatal, because the lines below read the error, which needs a failed status.
    ASSERT_FALSE(checked.ok());
    // A plain message, not the PermissionDenied variant.
    EXPECT_FALSE(checked.error().is_core());
    EXPECT_EQ(checked.error().text(), *c.refusal);
  }
}

}  // namespace
}  // namespace lumeno::core
