/*
 * Opens vaults in temporary folders and checks what an opening creates, repairs, refuses and
 * leaves alone. The fixture's open() expects success and hands over the App, while tests of a
 * refusal call open_as_user themselves and inspect the error. To test an existing vault, create()
 * first makes one and closes it, then SQL or file changes prepare the situation before the next
 * opening. The later tests open the same vault from several connections or threads, where the
 * openings have to wait for each other and agree on one device id.
 */
#include "core/vault_open.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "core/config.h"
#include "core/statement.h"
#include "support/temp_dir.h"
#include "support/vault_files.h"

namespace lumeno::core {
namespace {

namespace fs = std::filesystem;
using testing::exec_on;
using testing::query_on;
using testing::read_bytes;
using testing::TempDir;
using testing::write_bytes;

// Reads the first column of a query through the App's own connection. That matters for settings
// such as foreign_keys and busy_timeout, which SQLite keeps per connection, so another connection
// could give different answers.
std::vector<std::string> column(App& app, const std::string& sql) {
  std::vector<std::string> out;
  auto stmt = app.db->prepare(sql);
  EXPECT_TRUE(stmt.ok()) << sql << ": " << stmt.error().text();
  if (!stmt.ok()) return out;
  while (true) {
    auto row = stmt->step();
    EXPECT_TRUE(row.ok()) << row.error().text();
    // The result has to be checked before it is dereferenced: an error ends the loop, and so does
    // a false value, which means there are no more rows.
    if (!row.ok() || !*row) break;
    const unsigned char* text = sqlite3_column_text(stmt->raw(), 0);
    // SQLite's text pointer is valid only until the next step, so the text is copied at once. A
    // NULL column gives a null pointer and is listed as the word NULL.
    out.push_back(text ? reinterpret_cast<const char*>(text) : "NULL");
  }
  return out;
}

// Gives each test a temporary folder of its own. The vault is a subfolder that does not exist
// until an opening or the test makes it.
class VaultOpenTest : public ::testing::Test {
 public:
  fs::path root() const { return dir_.path() / "vault"; }
  fs::path database() const { return root() / "lumeno.sqlite"; }

  App open() {
    auto app = open_as_user(root());
    EXPECT_TRUE(app.ok()) << app.error().text();
    // After a failed opening the caller gets an empty App with a null db, which is why tests check
    // db before relying on it.
    return app.ok() ? std::move(*app) : App{};
  }
  // Creates the vault and closes it again.
  std::string create() { return open().device_id; }

  TempDir dir_;
};

TEST_F(VaultOpenTest, ANewVaultGetsItsLayoutSchemaAndSeed) {
  App app = open();
  ASSERT_TRUE(app.db);
  EXPECT_EQ(app.root, root());
  EXPECT_EQ(app.actor_type, "user");
  EXPECT_EQ(app.actor_id, std::nullopt);
  EXPECT_TRUE(app.fts_enabled);

  const std::vector<std::string> dirs = {
      "attachments/images", "attachments/files", "attachments/voice", "exports/obsidian", "exports/markdown",
      "exports/json", "backups/auto", "backups/daily", "backups/before_delete", "backups/before_export",
      "backups/before_sync_import", "backup", "agent/inbox", "agent/outbox", "agent/proposals", "agent/logs"};
  // The order is compared as well as the names, because folders are made in this order and another
  // test depends on where it stops.
  EXPECT_EQ(std::vector<std::string>(workspace_dirs().begin(), workspace_dirs().end()), dirs);
  for (const auto& dir : dirs) {
    SCOPED_TRACE(dir);
    EXPECT_TRUE(fs::is_directory(root() / dir));
    EXPECT_TRUE(fs::is_empty(root() / dir));
  }
  EXPECT_EQ(read_bytes(root() / "config.toml").size(), 265u);
  // An opening does not start the journal, and the seed data is not logged as operations, so the
  // log table is empty too.
  EXPECT_FALSE(fs::exists(root() / "ops.jsonl"));

  EXPECT_EQ(column(app, "SELECT name FROM workspaces"), std::vector<std::string>{"Default"});
  EXPECT_EQ(column(app, "SELECT id FROM idea_workflows"), std::vector<std::string>{"default"});
  EXPECT_EQ(column(app, "SELECT COUNT(*) FROM perspectives WHERE is_active = 1"), std::vector<std::string>{"5"});
  EXPECT_EQ(column(app, "SELECT device_id FROM device_info"), std::vector<std::string>{app.device_id});
  EXPECT_EQ(column(app, "SELECT COUNT(*) FROM operation_logs"), std::vector<std::string>{"0"});
  EXPECT_EQ(column(app, "PRAGMA foreign_keys"), std::vector<std::string>{"1"});
  EXPECT_EQ(column(app, "PRAGMA journal_mode"), std::vector<std::string>{"wal"});
  EXPECT_EQ(column(app, "PRAGMA busy_timeout"), std::vector<std::string>{"5000"});
}

// The device id survives the loss of the config because the database holds it too. The config is
// rebuilt around that id rather than a new one.
TEST_F(VaultOpenTest, ADeletedConfigIsWrittenAgainAndOtherFilesStay) {
  std::string id = create();
  write_bytes(root() / "ops.jsonl", "{\"id\":\"op_1\"}\n");
  write_bytes(root() / "agent/proposals/p.json", "{}");
  fs::remove(root() / "config.toml");
  EXPECT_EQ(open().device_id, id);
  std::string expected(DEFAULT_CONFIG_TOML);
  // The 14 characters replaced are exactly device_id = "" with its empty quotes: 9 for the name, 3
  // for the spaced equals sign and 2 for the quotes.
  expected.replace(expected.find("device_id = \"\""), 14, "device_id = \"" + id + "\"");
  EXPECT_EQ(read_bytes(root() / "config.toml"), expected);
  EXPECT_EQ(read_bytes(root() / "ops.jsonl"), "{\"id\":\"op_1\"}\n");
  EXPECT_EQ(read_bytes(root() / "agent/proposals/p.json"), "{}");
}

// A refused opening must not change the database file, whatever stage refuses it. The cases go
// from a file SQLite cannot read, through two schema differences, to a failed integrity check.
TEST_F(VaultOpenTest, FailedOpeningsLeaveTheDatabaseAsItWas) {
  struct Case {
    const char* label;
    // The setup returns the message instead of the table holding it, because the text of the
    // integrity case is known only once the damage is done.
    std::function<std::string(VaultOpenTest&)> setup;  // returns the expected message
  };
  const std::string rebuild = "Delete the development database and restart Lumeno.";
  const std::vector<Case> cases = {
      {"not a database",
       [](VaultOpenTest& t) {
         fs::create_directories(t.root());
         write_bytes(t.database(), std::string(512, 'x'));
         return std::string("file is not a database");
       }},
      {"a table missing",
       [&](VaultOpenTest& t) {
         t.create();
         exec_on(t.database(), "DROP TABLE device_info");
         return "schema mismatch: missing table 'device_info'. " + rebuild;
       }},
      {"a column missing",
       [&](VaultOpenTest& t) {
         t.create();
         exec_on(t.database(), "ALTER TABLE idea_folders DROP COLUMN name");
         // The lists in the message differ by the dropped column alone: six expected names, five
         // actual ones.
         return "schema mismatch for idea_folders table. " + rebuild +
                " expected columns: [\"id\", \"name\", \"parent_id\", \"sort_order\", \"created_at\", "
                "\"updated_at\"]; actual columns: [\"id\", \"parent_id\", \"sort_order\", \"created_at\", \"updated_at\"]";
       }},
      {"integrity check fails",
       [](VaultOpenTest& t) {
         t.create();
         return "database integrity check failed: " + testing::damage_integrity(t.database());
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case starts from no vault at all, so damage from the case before cannot decide the
    // result.
    fs::remove_all(root());
    std::string expected = c.setup(*this);
    // The bytes are read after the damage and before the opening, so the comparison at the end
    // covers just what the opening did.
    std::string before = read_bytes(database());
    auto app = open_as_user(root());
    ASSERT_FALSE(app.ok());
    EXPECT_EQ(app.error().text(), expected);
    EXPECT_FALSE(app.error().is_core());
    EXPECT_EQ(read_bytes(database()), before);
  }
}

// The layout is made folder by folder, in the order of workspace_dirs. exports/json comes before
// the first backups folder and exists; backup comes after it and does not. The config and the
// database are not reached.
TEST_F(VaultOpenTest, AFileInTheWayOfTheLayoutStopsBeforeTheDatabase) {
  fs::create_directories(root());
  write_bytes(root() / "backups", "not a folder");
  auto app = open_as_user(root());
  ASSERT_FALSE(app.ok());
  EXPECT_FALSE(fs::exists(database()));
  EXPECT_FALSE(fs::exists(root() / "backup"));
  EXPECT_FALSE(fs::exists(root() / "config.toml"));
  EXPECT_TRUE(fs::is_directory(root() / "exports/json"));
}

// A vault without the full-text table still opens, with fts_enabled off. The opening does not
// bring the table back.
TEST_F(VaultOpenTest, WithoutTheFullTextTableSearchFallsBackAndNothingIsRecreated) {
  create();
  exec_on(database(), "DROP TABLE ideas_fts");
  App app = open();
  EXPECT_FALSE(app.fts_enabled);
  EXPECT_EQ(column(app, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'ideas_fts'"),
            std::vector<std::string>{"0"});
}

// Opening removes duplicate votes so that the unique index can be built again. The index is
// dropped first, as it would refuse the rows inserted here.
TEST_F(VaultOpenTest, OnlyTheNewestVoteOfEachIdeaPerspectiveAndVoterSurvives) {
  create();
  exec_on(database(),
          "DROP INDEX idx_votes_unique;"
          "INSERT INTO ideas(id, title, body, workflow_state_id, created_at, updated_at) "
          "VALUES ('idea_1', 't', 'b', 'wfstate_active', 0, 0);"
          "INSERT INTO votes(id, idea_id, perspective_id, score, voter, created_at) VALUES "
          "('vote_a', 'idea_1', 'persp_default_价值', 1, 'local-user', 100),"
          "('vote_b', 'idea_1', 'persp_default_价值', 2, 'local-user', 300),"
          "('vote_c', 'idea_1', 'persp_default_价值', 0, 'local-user', 200),"
          "('vote_e', 'idea_1', 'persp_default_成本', 1, 'local-user', 500),"
          "('vote_d', 'idea_1', 'persp_default_成本', 1, 'local-user', 500),"
          "('vote_f', 'idea_1', NULL, 1, 'local-user', 2),"
          "('vote_g', 'idea_1', NULL, 1, 'local-user', 1),"
          "('vote_h', 'idea_1', 'persp_default_价值', 1, 'someone', 1);");
  App app = open();
  // vote_b wins with time 300 although vote_c has the greater id. vote_e and vote_d tie at 500,
  // and the greater id stays. vote_f beats vote_g, so votes without a perspective count as one
  // group. vote_h has another voter and no rival.
  EXPECT_EQ(column(app, "SELECT id FROM votes ORDER BY id"),
            (std::vector<std::string>{"vote_b", "vote_e", "vote_f", "vote_h"}));
  EXPECT_EQ(column(app, "SELECT \"unique\" FROM pragma_index_list('votes') WHERE name = 'idx_votes_unique'"),
            std::vector<std::string>{"1"});
  EXPECT_EQ(column(app, "SELECT COUNT(*) FROM operation_logs"), std::vector<std::string>{"0"});
}

TEST_F(VaultOpenTest, ASecondAppWaitsForTheFirstOnesWriteAndBothWork) {
  App first = open();
  App second = open();
  ASSERT_TRUE(first.db && second.db);
  EXPECT_EQ(first.device_id, second.device_id);
  ASSERT_TRUE(second.db->exec("INSERT INTO tags(id, name, created_at) VALUES ('tag_2', 'second', 0)").ok());

  // BEGIN IMMEDIATE takes the write lock right away, so the third opening is certain to find it
  // held.
  ASSERT_TRUE(first.db->exec("BEGIN IMMEDIATE").ok());
  ASSERT_TRUE(first.db->exec("INSERT INTO tags(id, name, created_at) VALUES ('tag_1', 'first', 0)").ok());
  // The lock is released after 300 milliseconds, well within the busy timeout of 5000, so the
  // waiting opening gets its turn.
  std::thread committer([&first] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(first.db->exec("COMMIT").ok());
  });
  // The opening's writes wait for the lock instead of failing as busy.
  auto third = open_as_user(root());
  // The join comes before the assertion, since a failed assertion returns from the test, and
  // destroying a thread that was not joined ends the process.
  committer.join();
  ASSERT_TRUE(third.ok()) << third.error().text();
  EXPECT_EQ(column(*third, "SELECT name FROM tags ORDER BY id"), (std::vector<std::string>{"first", "second"}));
}

// The exit backup and the restore open a second App while the first lives. Two openings at
// once, of a new vault and of an existing one, both succeed and agree on the device id.
TEST(OpeningTwice, TwoThreadsOpenOneVaultAtOnce) {
  testing::TempDir dir;
  int failures = 0;
  int disagreements = 0;
  // Thirty rounds make fifteen vaults, each opened by two threads when new and again by two when
  // it exists. Repetition gives the race more chances to show.
  for (int round = 0; round < 30; ++round) {
    // Even rounds open a new vault, odd rounds the one the round before made.
    const fs::path root = dir.path() / ("vault" + std::to_string(round / 2));
    std::latch start(2);
    // Both slots start as errors, so a thread that stored nothing would be counted as a failure.
    Result<App> opened[2] = {plain("not run"), plain("not run")};
    std::thread threads[2];
    for (int i = 0; i < 2; ++i) {
      // The index is copied into the thread because the loop goes on changing it. The rest is
      // shared by reference and outlives the threads, which are joined within the round. Each
      // thread writes its own slot, so no lock is needed.
      threads[i] = std::thread([&, i] {
        // Neither thread goes on until both have arrived, which makes the two openings overlap as
        // closely as possible.
        start.arrive_and_wait();
        opened[i] = open_as_user(root);
      });
    }
    for (auto& thread : threads) thread.join();
    for (const auto& app : opened) {
      if (!app.ok()) {
        ++failures;
        ADD_FAILURE() << "round " << round << ": " << app.error().text();
      }
    }
    if (opened[0].ok() && opened[1].ok() && opened[0]->device_id != opened[1]->device_id) ++disagreements;
  }
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(disagreements, 0);
}

// SQLite can read a name starting with file: as a URI, which would open named.sqlite instead. The
// connection must use the whole name as a path.
TEST(OpenConnection, ARelativeNameStartingWithFileIsAPathNotAUri) {
  TempDir dir;
  fs::path cwd = fs::current_path();
  // A relative name is needed to get that prefix at the very start, so the test moves into the
  // temporary folder. The working directory belongs to the whole process and is put back
  // afterwards.
  fs::current_path(dir.path());
  {
    auto db = open_connection("file:named.sqlite");
    ASSERT_TRUE(db.ok()) << db.error().text();
    EXPECT_TRUE((*db)->exec("CREATE TABLE t(x)").ok());
  }
  fs::current_path(cwd);
  EXPECT_TRUE(fs::exists(dir.path() / "file:named.sqlite"));
  EXPECT_FALSE(fs::exists(dir.path() / "named.sqlite"));
}

}  // namespace
}  // namespace lumeno::core
