#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "core/db.h"
#include "support/temp_dir.h"
#include "support/test_vault.h"

namespace lumeno::core {
namespace {

constexpr std::string_view kNumbers = "SELECT value FROM json_each('[1,2,3]') WHERE ?1 IS NULL OR value >= ?1";

std::vector<int64_t> numbers(Statement& stmt) {
  std::vector<int64_t> out;
  while (*stmt.step()) out.push_back(*stmt.integer(0));
  return out;
}

TEST(StatementCache, a_statement_left_mid_step_comes_back_reset_with_its_bindings_cleared) {
  testing::TestVault vault;
  sqlite3_stmt* kept = nullptr;
  {
    auto first = vault.db().prepare(kNumbers);
    ASSERT_TRUE(first.ok());
    first->bind(1, int64_t{2});
    // A caller that fails after one row returns without stepping to the end.
    ASSERT_TRUE(*first->step());
    kept = first->raw();
  }
  EXPECT_FALSE(sqlite3_stmt_busy(kept)) << "a half-read statement would keep its read open";
  auto again = vault.db().prepare(kNumbers);
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again->raw(), kept) << "the text is compiled once per connection";
  EXPECT_EQ(numbers(*again), (std::vector<int64_t>{1, 2, 3}));
}

TEST(StatementCache, a_text_in_use_is_prepared_again_for_a_second_user) {
  testing::TestVault vault;
  auto outer = vault.db().prepare(kNumbers);
  ASSERT_TRUE(outer.ok());
  ASSERT_TRUE(*outer->step());
  auto inner = vault.db().prepare(kNumbers);
  ASSERT_TRUE(inner.ok());
  EXPECT_NE(inner->raw(), outer->raw());
  inner->bind(1, int64_t{3});
  EXPECT_EQ(numbers(*inner), (std::vector<int64_t>{3}));
  EXPECT_EQ(*outer->integer(0), 1);
  EXPECT_EQ(numbers(*outer), (std::vector<int64_t>{2, 3}));
}

TEST(StatementCache, a_text_that_does_not_compile_fails_every_time) {
  testing::TestVault vault;
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto bad = vault.db().prepare("SELECT x FROM nowhere");
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().text(), "no such table: nowhere");
  }
}

// A restore closes the App and replaces the vault's files: the connection must really close,
// which it cannot while a kept statement is still unfinalized (SQLite would keep it open).
TEST(StatementCache, closing_the_database_finalizes_the_kept_statements_and_the_connection) {
  testing::TempDir dir;
  std::filesystem::path file = dir.path() / "lumeno.sqlite";
  {
    Database db(testing::open_connection(file));
    ASSERT_TRUE(db.exec("CREATE TABLE t(x)").ok());
    for (int i = 0; i < 3; ++i) {
      auto insert = db.prepare("INSERT INTO t(x) VALUES(?1)");
      ASSERT_TRUE(insert.ok());
      insert->bind(1, int64_t{i});
      ASSERT_TRUE(insert->run().ok());
    }
    auto read = db.prepare("SELECT COUNT(*) FROM t");
    ASSERT_TRUE(read.ok());
    ASSERT_TRUE(*read->step());
    EXPECT_EQ(*read->integer(0), 3);
    ASSERT_TRUE(std::filesystem::exists(file.string() + "-wal"));
  }
  // The last connection of a WAL database removes its log when it closes.
  EXPECT_FALSE(std::filesystem::exists(file.string() + "-wal"));
}

}  // namespace
}  // namespace lumeno::core
