/*
 * Checks what a prepared statement does with bound values and with failures. The binding tests
 * take small bind functions from a table and apply them to statements prepared on a fresh vault,
 * then look at the value read back, the error or the stored rows. A refused bind or a failed step
 * surfaces when the statement runs, and a reset comes before the same statement is bound again.
 */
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
    // quote() renders a value as an SQL literal, so NULL, empty text and the integer 7 come back
    // as three different strings.
    auto stmt = vault.db().prepare("SELECT quote(?1)");
    ASSERT_TRUE(stmt.ok());
    c.bind(*stmt);
    ASSERT_TRUE(*stmt->step());
    EXPECT_EQ(*stmt->text(0), c.quoted);
  }
}

// A bind that SQLite refuses must fail the statement, not run it with the parameter left NULL.
TEST(Statement, RefusedBindFailsTheStepAndWritesNothing) {
  testing::TestVault vault;
  ASSERT_TRUE(vault.db().exec("CREATE TABLE t(a TEXT)").ok());
  struct Case {
    const char* label;
    std::function<void(Statement&)> bind;
  };
  // The INSERT has one parameter, so 1 is its sole valid index. The last case binds 1 correctly
  // and then 3, which shows that a good bind does not hide a refused one.
  const std::vector<Case> cases = {
      {"text past the last parameter", [](Statement& s) { s.bind(2, "x"); }},
      {"integer at index 0", [](Statement& s) { s.bind(0, int64_t{1}); }},
      {"null past the last parameter", [](Statement& s) { s.bind(1, "x").bind_null(3); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto insert = vault.db().prepare("INSERT INTO t(a) VALUES(?1)");
    ASSERT_TRUE(insert.ok());
    c.bind(*insert);
    auto ran = insert->run();
    ASSERT_FALSE(ran.ok());
    EXPECT_EQ(ran.error().text(), "column index out of range");
    EXPECT_EQ(testing::query_column(vault.db().conn(), "SELECT count(*) FROM t"), std::vector<std::string>{"0"});
    // A reset starts a clean round: the refusal does not stick to the next binds.
    ASSERT_TRUE(insert->reset().ok());
    insert->bind(1, "y");
    EXPECT_TRUE(insert->run().ok());
    // Empties the shared table, so the next case's count starts from 0 again.
    ASSERT_TRUE(vault.db().exec("DELETE FROM t").ok());
  }
}

TEST(Statement, ResetReportsTheFailedStep) {
  testing::TestVault vault;
  ASSERT_TRUE(vault.db().exec("CREATE TABLE t(a TEXT NOT NULL)").ok());
  auto insert = vault.db().prepare("INSERT INTO t(a) VALUES(?1)");
  ASSERT_TRUE(insert.ok());
  // The bind itself is accepted here; the NOT NULL constraint fails later, during the step, and
  // reset then returns that step's error.
  insert->bind_null(1);
  EXPECT_FALSE(insert->run().ok());
  auto reset = insert->reset();
  ASSERT_FALSE(reset.ok());
  EXPECT_EQ(reset.error().text(), "NOT NULL constraint failed: t.a");
}

}  // namespace
}  // namespace lumeno::core
