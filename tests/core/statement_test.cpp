#include <gtest/gtest.h>

#include "core/statement.h"
#include "support/test_vault.h"

namespace lumeno::core {
namespace {

TEST(Statement, BindsTextsAsTextAndAbsentValuesAsNull) {
  testing::TestVault vault;
  struct Case {
    const char* label;
    std::function<void(Statement&)> bind;
    std::string quoted;
  };
  const std::vector<Case> cases = {
      {"empty view", [](Statement& s) { s.bind(1, std::string_view{}); }, "''"},
      {"empty string", [](Statement& s) { s.bind(1, std::string()); }, "''"},
      {"absent optional", [](Statement& s) { s.bind(1, std::optional<std::string>()); }, "NULL"},
      {"present optional", [](Statement& s) { s.bind(1, std::optional<int64_t>(7)); }, "7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto stmt = vault.db().prepare("SELECT quote(?1)");
    ASSERT_TRUE(stmt.ok());
    c.bind(*stmt);
    ASSERT_TRUE(*stmt->step());
    EXPECT_EQ(*stmt->text(0), c.quoted);
  }
}

}  // namespace
}  // namespace lumeno::core
