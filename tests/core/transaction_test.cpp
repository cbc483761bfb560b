/*
 * Tests how run_in_transaction keeps the operation_logs table and the ops.jsonl journal in step. A
 * logged operation inserts its row at once and, inside a transaction, leaves its journal line to
 * be appended after COMMIT; a rollback drops both. Nested runs use savepoints, so an inner failure
 * undoes the inner work alone. An error raised after COMMIT is still returned, although the row is
 * already stored. The Journal tests call the append function directly, on a file that cannot grow
 * and on a FIFO.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>

#include "core/db.h"
#include "core/operation_log.h"
#include "support/hostile_files.h"
#include "support/test_vault.h"
#include "support/vault_files.h"

namespace lumeno::core {
namespace {

using testing::TestVault;

// The payload gives its keys out of order and holds a non-ASCII letter, a quote and a newline. The
// written JSON must sort the keys, keep the letter as it is and escape the other two, so that the
// record stays on one line.
Result<std::string> log_note(App& app, const std::string& entity_id) {
  return log_operation(app, "idea", entity_id, "idea.update", Json{{"b", 2}, {"a", "ü\"\n"}});
}

TEST(Transactions, CommittedLogRowsReachTheJournalInOrder) {
  TestVault vault;
  auto& app = vault.app();
  auto ran = run_in_transaction(app.db.operator*(), [&]() -> Result<int> {
    TRY(log_note(app, "idea_1"));
    // Nothing is appended before COMMIT.
    EXPECT_EQ(vault.journal(), "");
    // Gives an old state and no new one. Both belong to columns of the row; the journal line does
    // not carry them.
    TRY(log_state_operation(app, "idea", "idea_2", "idea.status", Json::object(), "wfstate_inbox",
                            std::nullopt));
    return 7;
  });
  ASSERT_TRUE(ran.ok()) << ran.error().text();
  EXPECT_EQ(*ran, 7);

  auto rows = vault.column(
      "SELECT id || '|' || device_id || '|' || actor_type || '|' || quote(actor_id) || '|' || entity_type || '|' || "
      "entity_id || '|' || operation_type || '|' || payload_json || '|' || quote(old_workflow_state_id) || '|' || "
      "quote(new_workflow_state_id) || '|' || created_at || '|' || quote(synced_at) FROM operation_logs ORDER BY rowid");
  ASSERT_EQ(rows.size(), 2u);

  std::string journal = vault.journal();
  std::smatch m;
  // The pattern must match the whole journal, so an extra key, a third line or another key order
  // would fail. Its two groups capture the time and id of the first line, which are then compared
  // with the first row: file and table must describe the same operation.
  const std::regex line1(
      R"re(\{"actor_id":null,"actor_type":"user","created_at":(\d+),"device_id":"device_test","entity_id":"idea_1",)re"
      R"re("entity_type":"idea","id":"(op_[0-9a-f]{32})","operation_type":"idea.update","payload":\{"a":"ü\\"\\n","b":2\}\}\n)re"
      R"re(\{"actor_id":null,"actor_type":"user","created_at":\d+,"device_id":"device_test","entity_id":"idea_2",)re"
      R"re("entity_type":"idea","id":"op_[0-9a-f]{32}","operation_type":"idea.status","payload":\{\}\}\n)re");
  ASSERT_TRUE(std::regex_match(journal, m, line1)) << journal;
  EXPECT_EQ(rows[0], m[2].str() + "|device_test|user|NULL|idea|idea_1|idea.update|{\"a\":\"ü\\\"\\n\",\"b\":2}|NULL|NULL|" +
                         m[1].str() + "|NULL");
  EXPECT_TRUE(rows[1].find("|'wfstate_inbox'|NULL|") != std::string::npos) << rows[1];
  EXPECT_TRUE(app.db->tx_marks.empty());
}

TEST(Transactions, FailedBodyRollsBackAndKeepsItsError) {
  TestVault vault;
  auto& app = vault.app();
  auto ran = run_in_transaction(*app.db, [&]() -> Result<int> {
    TRY(log_note(app, "idea_1"));
    return Error(CoreError::not_found("idea", "idea_1"));
  });
  ASSERT_FALSE(ran.ok());
  ASSERT_TRUE(ran.error().is_core());
  // The body's error comes back with its kind, so a caller can still tell "not found" from other
  // failures.
  EXPECT_EQ(ran.error().core()->kind(), CoreError::Kind::NotFound);
  // The row had been inserted before the body failed. Neither it nor its waiting journal line
  // survives, and no hook or mark is left to affect the next transaction.
  EXPECT_EQ(vault.count("SELECT COUNT(*) FROM operation_logs"), 0);
  EXPECT_EQ(vault.journal(), "");
  EXPECT_TRUE(app.db->after_commit_hooks.empty());
  EXPECT_TRUE(app.db->tx_marks.empty());
  EXPECT_FALSE(app.db->in_transaction());
}

TEST(Transactions, NestedFailureRollsBackToItsSavepointOnly) {
  TestVault vault;
  auto& app = vault.app();
  std::vector<std::string> trace;
  // Records the savepoint statements as SQLite starts them, which shows the exact sequence the
  // runner issues; the resulting rows alone would not reveal a savepoint left open.
  sqlite3_trace_v2(
      app.db->conn(), SQLITE_TRACE_STMT,
      [](unsigned, void* ctx, void* stmt, void*) {
        const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(stmt));
        if (sql && (std::string_view(sql).starts_with("SAVEPOINT") || std::string_view(sql).starts_with("RELEASE") ||
                    std::string_view(sql).starts_with("ROLLBACK"))) {
          static_cast<std::vector<std::string>*>(ctx)->push_back(sql);
        }
        return 0;
      },
      &trace);

  auto ran = run_in_transaction(*app.db, [&]() -> Result<bool> {
    TRY(log_note(app, "idea_outer"));
    auto inner = run_in_transaction(*app.db, [&]() -> Result<bool> {
      TRY(log_note(app, "idea_inner"));
      // Ends the inner run alone. The outer body looks at the error without returning it, so the
      // outer transaction goes on and commits.
      return plain("inner failed");
    });
    EXPECT_FALSE(inner.ok());
    EXPECT_EQ(inner.error().text(), "inner failed");
    auto second = run_in_transaction(*app.db, [&]() -> Result<bool> {
      TRY(log_note(app, "idea_second"));
      return true;
    });
    EXPECT_TRUE(second.ok());
    return true;
  });
  ASSERT_TRUE(ran.ok());
  // Takes the callback off again, since it holds a pointer to the local trace.
  sqlite3_trace_v2(app.db->conn(), 0, nullptr, nullptr);
  // ROLLBACK TO undoes the work but leaves the savepoint open, so a RELEASE has to follow. The
  // second nested run is numbered 1 although savepoint 0 is gone: the counter keeps rising, and
  // after two nested runs it stands at 2.
  EXPECT_EQ(trace, (std::vector<std::string>{"SAVEPOINT lumeno_sp_0", "ROLLBACK TO SAVEPOINT lumeno_sp_0",
                                             "RELEASE SAVEPOINT lumeno_sp_0", "SAVEPOINT lumeno_sp_1",
                                             "RELEASE SAVEPOINT lumeno_sp_1"}));
  EXPECT_EQ(vault.column("SELECT entity_id FROM operation_logs ORDER BY rowid"),
            (std::vector<std::string>{"idea_outer", "idea_second"}));
  std::string journal = vault.journal();
  EXPECT_NE(journal.find("idea_outer"), std::string::npos);
  EXPECT_NE(journal.find("idea_second"), std::string::npos);
  EXPECT_EQ(journal.find("idea_inner"), std::string::npos);
  EXPECT_EQ(app.db->savepoint_counter.load(), 2u);
}

TEST(Transactions, FailedHookAfterCommitIsReportedButTheRowStays) {
  TestVault vault;
  auto& app = vault.app();
  int later_ran = 0;
  auto ran = run_in_transaction(*app.db, [&]() -> Result<int> {
    TRY(log_note(app, "idea_1"));
    // Hooks run in the order they were added, and the first failure stops the rest. The journal
    // line from log_note comes before this hook and is written; the counter after it is never
    // raised.
    TRY(after_commit(*app.db, [] { return Status(plain("hook failed")); }));
    TRY(after_commit(*app.db, [&] {
      ++later_ran;
      return Status();
    }));
    return 1;
  });
  ASSERT_FALSE(ran.ok());
  EXPECT_EQ(ran.error().text(), "hook failed");
  EXPECT_EQ(later_ran, 0);
  // An error from the runner does not prove that nothing was stored: here the row and its journal
  // line both exist, so simply repeating the call would log the operation twice.
  EXPECT_EQ(vault.count("SELECT COUNT(*) FROM operation_logs"), 1);
  EXPECT_EQ(vault.journal_line_count(), 1);
  EXPECT_TRUE(app.db->after_commit_hooks.empty());
}

TEST(Transactions, UnwritableJournalReportsTheFileErrorAfterStoringTheRow) {
  // A folder in place of the file: root ignores file modes, so a read-only file would not fail.
  TestVault vault;
  auto& app = vault.app();
  std::filesystem::create_directory(vault.root() / "ops.jsonl");
  auto ran = run_in_transaction(*app.db, [&]() -> Result<int> {
    TRY(log_note(app, "idea_1"));
    return 1;
  });
  ASSERT_FALSE(ran.ok());
  EXPECT_FALSE(ran.error().is_core());
  EXPECT_NE(ran.error().text().find("ops.jsonl"), std::string::npos);
  EXPECT_EQ(vault.count("SELECT COUNT(*) FROM operation_logs"), 1);
}

TEST(Transactions, AfterCommitOutsideATransactionRunsAtOnce) {
  TestVault vault;
  auto& app = vault.app();
  {
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // the next append. It must still be there afterwards, which shows that logging adds to the
    // journal instead of replacing it.
    std::ofstream(vault.root() / "ops.jsonl") << "earlier\n";
  }
  auto id = log_note(app, "idea_1");
  ASSERT_TRUE(id.ok());
  std::string journal = vault.journal();
  EXPECT_TRUE(journal.starts_with("earlier\n{\"actor_id\":null,")) << journal;
}

TEST(Transactions, FailedBeginLeavesTheRunnerUsable) {
  TestVault vault;
  auto& app = vault.app();
  sqlite3* other = testing::open_connection(vault.root() / "lumeno.sqlite");
  // The second connection takes the write lock, so the runner's own begin fails and its body must
  // not run at all.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  // Waits 10 milliseconds for the lock at most, to keep the expected failure quick.
  sqlite3_busy_timeout(app.db->conn(), 10);
  bool body_ran = false;
  auto blocked = run_in_transaction(*app.db, [&]() -> Result<int> {
    body_ran = true;
    return 1;
  });
  ASSERT_FALSE(blocked.ok());
  EXPECT_FALSE(blocked.error().is_core());
  EXPECT_FALSE(body_ran);
  EXPECT_TRUE(app.db->tx_marks.empty());
  // Frees the lock, so the same runner can show that it works again after the failed begin.
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close_v2(other);

  auto ran = run_in_transaction(*app.db, [&]() -> Result<int> {
    TRY(log_note(app, "idea_1"));
    return 1;
  });
  ASSERT_TRUE(ran.ok());
  EXPECT_EQ(vault.journal_line_count(), 1);
}

// On a full disk SQLite rolls the transaction back by itself before the body's failure
// arrives; the runner must not try again and print "no transaction is active" each time.
TEST(Transactions, ATransactionSqliteRolledBackIsNotRolledBackAgain) {
  TestVault vault;
  auto& app = vault.app();
  ::testing::internal::CaptureStderr();
  auto ran = run_in_transaction(*app.db, [&]() -> Status {
    TRY(log_note(app, "idea_1"));
    TRY(app.db->exec("ROLLBACK"));  // what SQLite does on SQLITE_FULL
    return plain("database or disk is full");
  });
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  ASSERT_FALSE(ran.ok());
  EXPECT_EQ(ran.error().text(), "database or disk is full");
  // The waiting line is dropped too, since its row went with the rollback.
  EXPECT_EQ(vault.journal(), "");
  EXPECT_TRUE(app.db->tx_marks.empty());
}

// A disk that fills up in the middle of a line: the line is taken back whole, so the next
// record starts on a line of its own and every line stays one JSON object.
TEST(Journal, AFailedAppendLeavesTheFileAsItWas) {
  testing::TempDir dir;
  const auto journal = dir.path() / "ops.jsonl";
  testing::write_bytes(journal, "{\"a\":1}\n");
  {
    // The file holds 8 bytes and the cap is 12, so the 49-byte line cannot fit and its write
    // breaks off partway. The cap ends with this block, which lets the later append succeed.
    testing::FileSizeCap cap(12);
    auto appended = append_ops_journal_line(journal, "{\"b\":\"" + std::string(40, 'x') + "\"}\n");
    ASSERT_FALSE(appended.ok());
    EXPECT_EQ(appended.error().text(), "failed to write " + journal.string() + ": File too large");
  }
  EXPECT_EQ(testing::read_bytes(journal), "{\"a\":1}\n");
  ASSERT_TRUE(append_ops_journal_line(journal, "{\"c\":3}\n").ok());
  EXPECT_EQ(testing::read_bytes(journal), "{\"a\":1}\n{\"c\":3}\n");
}

// A FIFO in place of the journal is refused at once; a long line would otherwise wait forever
// for a reader while the vault's lock is held.
TEST(Journal, AFifoInItsPlaceIsRefusedWithoutWaiting) {
  testing::TempDir dir;
  const auto journal = dir.path() / "ops.jsonl";
  testing::make_fifo(journal);
  Status appended;
  EXPECT_TRUE(testing::finishes_without_the_fifo(journal, [&] {
    // 100000 bytes are more than a Linux pipe holds by default (65536), so a blocking write
    // without a reader could not finish.
    appended = append_ops_journal_line(journal, std::string(100000, 'x') + "\n");
  }));
  ASSERT_FALSE(appended.ok());
  // The refusal comes at the opening stage and names the kind of file as the reason, before any of
  // the line is written.
  EXPECT_EQ(appended.error().text(), "failed to open " + journal.string() + ": not a regular file");
}

}  // namespace
}  // namespace lumeno::core
