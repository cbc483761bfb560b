#include <gtest/gtest.h>

#include "core/default_workflow.h"
#include "core/schema.h"
#include "support/test_vault.h"

namespace lumeno::core {
namespace {

using testing::TempDir;
using testing::TestVault;

// Lists are ordered by rowid, which follows the order of creation, so moving a statement within
// the schema script fails this test as surely as dropping one.
TEST(Schema, NewDatabaseGetsEveryTableIndexAndTrigger) {
  TestVault vault;
  // Leaves out the full-text table along with the helper tables FTS5 creates beside it, and
  // SQLite's own internal tables.
  EXPECT_EQ(vault.column("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'ideas_fts%' "
                         "AND name NOT LIKE 'sqlite_%' ORDER BY rowid"),
            (std::vector<std::string>{"workspaces", "idea_folders", "idea_workflows", "idea_workflow_states",
                                      "idea_workflow_transitions", "ideas", "operation_logs", "decision_records",
                                      "perspectives", "votes", "todos", "calendar_events", "tags", "entity_tags",
                                      "attachments", "device_info"}));
  // The name filter skips the automatic indexes SQLite makes for primary keys, which are named
  // sqlite_autoindex_.
  EXPECT_EQ(vault.column("SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE 'idx_%' ORDER BY rowid"),
            (std::vector<std::string>{
                "idx_votes_unique", "idx_ideas_workflow_state_updated", "idx_ideas_workflow_state_sort",
                "idx_ideas_deleted", "idx_idea_folders_parent_sort", "idx_ideas_folder",
                "idx_ideas_workflow_state_folder_sort", "idx_workflow_states_workflow",
                "idx_workflow_transitions_from", "idx_workflow_transitions_to", "idx_votes_idea",
                "idx_decision_records_idea", "idx_todos_status_sort", "idx_events_start",
                "idx_operation_logs_device_created", "idx_operation_logs_entity"}));
  // These three columns together are unique: a voter has one vote per idea and perspective, but
  // may vote on the same idea under another perspective.
  EXPECT_EQ(vault.column("SELECT name FROM pragma_index_info('idx_votes_unique') ORDER BY seqno"),
            (std::vector<std::string>{"idea_id", "perspective_id", "voter"}));
  // unique is an SQL keyword, hence the quotes. The 1 is the flag's value, not a number of rows.
  EXPECT_EQ(vault.count("SELECT \"unique\" FROM pragma_index_list('votes') WHERE name = 'idx_votes_unique'"), 1);
  EXPECT_EQ(vault.column("SELECT name FROM sqlite_master WHERE type = 'trigger' ORDER BY rowid"),
            (std::vector<std::string>{"ideas_ai", "ideas_ad", "ideas_au"}));
  // With content='ideas' the index keeps no copy of the text and finds the idea by rowid, so it
  // stays right only while triggers pass on each change. The pattern matches the stored
  // declaration literally, so even different spacing inside the brackets would fail.
  EXPECT_EQ(vault.count("SELECT COUNT(*) FROM sqlite_master WHERE name = 'ideas_fts' AND sql LIKE "
                        "'%fts5(title, body, content=''ideas'', content_rowid=''rowid'')%'"),
            1);
  // Each line is name, type, not-null flag, default and key position, with '-' for no default.
  // "all_day INTEGER 0 0 0" is thus a nullable column with default 0 outside the key. id shows
  // not-null 0 although it is the key, because SQLite doesn't imply NOT NULL for a TEXT primary
  // key.
  EXPECT_EQ(vault.column("SELECT name || ' ' || type || ' ' || \"notnull\" || ' ' || IFNULL(dflt_value, '-') || ' ' "
                         "|| pk FROM pragma_table_info('calendar_events')"),
            (std::vector<std::string>{"id TEXT 0 - 1", "title TEXT 1 - 0", "description TEXT 0 - 0",
                                      "start_at INTEGER 1 - 0", "end_at INTEGER 0 - 0", "all_day INTEGER 0 0 0",
                                      "emoji TEXT 0 '⭐' 0", "repeat_rule TEXT 0 - 0", "status TEXT 1 - 0",
                                      "linked_idea_id TEXT 0 - 0", "linked_todo_id TEXT 0 - 0",
                                      "created_at INTEGER 1 - 0", "updated_at INTEGER 1 - 0",
                                      "deleted_at INTEGER 0 - 0"}));
  // Defaults appear as the SQL text of the schema, so role_flags shows '[]' with its quotes while
  // width shows a bare 220.
  EXPECT_EQ(vault.column("SELECT name || ' ' || type || ' ' || \"notnull\" || ' ' || IFNULL(dflt_value, '-') "
                         "FROM pragma_table_info('idea_workflow_states')"),
            (std::vector<std::string>{"id TEXT 0 -", "workflow_id TEXT 1 -", "slug TEXT 0 -", "name TEXT 1 -",
                                      "color TEXT 1 -", "x REAL 1 0", "y REAL 1 0", "width REAL 1 220",
                                      "height REAL 1 160", "role_flags TEXT 1 '[]'", "sort_order INTEGER 1 0",
                                      "created_at INTEGER 1 -", "updated_at INTEGER 1 -"}));
}

TEST(Schema, NewDatabaseHasOneWorkspaceRow) {
  TestVault vault;
  // The two comparisons come back as 1 when true. quote() tells an empty device_owner, written '',
  // from a NULL one. The id length 42 is the 10 characters of "workspace_" plus 32 more.
  EXPECT_EQ(vault.column("SELECT name || '|' || schema_version || '|' || quote(device_owner) || '|' || "
                         "(created_at = updated_at) || '|' || (root_path = '" +
                         vault.root().string() + "') || '|' || length(id) FROM workspaces"),
            std::vector<std::string>{"Default|1|''|1|1|42"});
  // The underscore is escaped because LIKE would otherwise let it match any single character.
  EXPECT_EQ(vault.count("SELECT COUNT(*) FROM workspaces WHERE id LIKE 'workspace\\_%' ESCAPE '\\'"), 1);
}

TEST(Schema, ReopeningOnlyChecksAndWritesNothing) {
  TestVault vault;
  // SQLite counts the rows inserted, updated and deleted since the connection opened, so an equal
  // count afterwards proves that the second call changed no row.
  int before = sqlite3_total_changes(vault.db().conn());
  ASSERT_TRUE(init_or_check_schema(vault.db().conn(), vault.root()).ok());
  EXPECT_EQ(sqlite3_total_changes(vault.db().conn()), before);
  EXPECT_EQ(vault.count("SELECT COUNT(*) FROM workspaces"), 1);
}

// Columns are compared by name and order: swapping the two columns of device_info is already a
// mismatch. A missing table gets a shorter message without column lists.
TEST(Schema, MismatchesNameTheFirstFailingTable) {
  struct Case {
    const char* label;
    const char* change;
    // Empty means the changed schema must still be accepted.
    std::string message;
  };
  const std::string hint = "Delete the development database and restart Lumeno.";
  const std::vector<Case> cases = {
      {"extra todos column", "ALTER TABLE todos ADD COLUMN extra TEXT",
       "schema mismatch for todos table. " + hint +
           " expected columns: [\"id\", \"title\", \"description\", \"status\", \"priority\", \"due_at\", "
           "\"completed_at\", \"linked_idea_id\", \"linked_event_id\", \"sort_order\", \"created_at\", "
           "\"updated_at\", \"deleted_at\"]; actual columns: [\"id\", \"title\", \"description\", \"status\", "
           "\"priority\", \"due_at\", \"completed_at\", \"linked_idea_id\", \"linked_event_id\", \"sort_order\", "
           "\"created_at\", \"updated_at\", \"deleted_at\", \"extra\"]"},
      {"device_info reordered",
       "DROP TABLE device_info; CREATE TABLE device_info (device_id TEXT NOT NULL, id INTEGER PRIMARY KEY)",
       "schema mismatch for device_info table. " + hint +
           " expected columns: [\"id\", \"device_id\"]; actual columns: [\"device_id\", \"id\"]"},
      {"device_info missing", "DROP TABLE device_info",
       "schema mismatch: missing table 'device_info'. " + hint},
      {"unchecked tables may be missing", "DROP TABLE calendar_events; DROP TABLE decision_records", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TestVault vault;
    // With foreign keys on, DROP TABLE first deletes the table's rows and can fail on references
    // to them, so they are off while the change is made.
    ASSERT_TRUE(vault.db().exec(std::string("PRAGMA foreign_keys = OFF; ") + c.change).ok());
    Status checked = init_or_check_schema(vault.db().conn(), vault.root());
    if (c.message.empty()) {
      EXPECT_TRUE(checked.ok());
    } else {
      ASSERT_FALSE(checked.ok());
      // A mismatch is not reported as a core error, so callers that branch on is_core() take the
      // other path.
      EXPECT_FALSE(checked.error().is_core());
      EXPECT_EQ(checked.error().text(), c.message);
    }
  }
}

TEST(Schema, FailedCreationLeavesNoHalfMadeSchema) {
  TempDir dir;
  sqlite3* conn = testing::open_connection(dir.path() / "lumeno.sqlite");
  // db takes over conn and closes it, while conn stays usable for the schema call below. db is
  // declared after dir, so the connection closes before the directory goes.
  Database db(conn);
  // A stray table makes the creation script fail part-way, after workspaces was created.
  ASSERT_TRUE(db.exec("CREATE TABLE todos (x)").ok());
  Status created = init_or_check_schema(conn, dir.path());
  ASSERT_FALSE(created.ok());
  // The failure must name the table in the way, not just say that creation failed.
  EXPECT_NE(created.error().text().find("todos"), std::string::npos) << created.error().text();
  auto count = db.prepare("SELECT COUNT(*) FROM sqlite_master");
  ASSERT_TRUE(count.ok());
  ASSERT_TRUE(*count->step());
  EXPECT_EQ(*count->integer(0), 1);  // only the stray table
  // The failed creation must also end its transaction, or later writes on this connection would
  // silently become part of it.
  EXPECT_FALSE(db.in_transaction());
}

TEST(Schema, FullTextIndexFollowsTitleAndBody) {
  TestVault vault;
  auto& db = vault.db();
  // Only ideas is written here; the entry found below was put in the index by a trigger.
  ASSERT_TRUE(db.exec("INSERT INTO ideas(id, title, body, workflow_state_id, created_at, updated_at) "
                      "VALUES('idea_1', 'lantern garden', 'body', 'wfstate_inbox', 1, 1)")
                  .ok());
  EXPECT_EQ(vault.count("SELECT COUNT(*) FROM ideas_fts WHERE ideas_fts MATCH 'lantern'"), 1);
  // A change that touches neither title nor body must leave the entry findable.
  ASSERT_TRUE(db.exec("UPDATE ideas SET workflow_state_id = 'wfstate_active' WHERE id = 'idea_1'").ok());
  EXPECT_EQ(vault.count("SELECT COUNT(*) FROM ideas_fts WHERE ideas_fts MATCH 'lantern'"), 1);
  // The old word has to leave the index as the new one enters, otherwise a search for 'lantern'
  // would still lead to this idea.
  ASSERT_TRUE(db.exec("UPDATE ideas SET title = 'harbour' WHERE id = 'idea_1'").ok());
  EXPECT_EQ(vault.count("SELECT COUNT(*) FROM ideas_fts WHERE ideas_fts MATCH 'lantern'"), 0);
  EXPECT_EQ(vault.count("SELECT COUNT(*) FROM ideas_fts WHERE ideas_fts MATCH 'harbour'"), 1);
  ASSERT_TRUE(db.exec("DELETE FROM ideas WHERE id = 'idea_1'").ok());
  EXPECT_EQ(vault.count("SELECT COUNT(*) FROM ideas_fts WHERE ideas_fts MATCH 'harbour'"), 0);
}

TEST(Schema, ForeignKeysAreEnforced) {
  TestVault vault;
  auto& db = vault.db();
  EXPECT_FALSE(db.exec("INSERT INTO ideas(id, title, body, workflow_state_id, created_at, updated_at) "
                       "VALUES('idea_1', 't', 'b', 'wfstate_nowhere', 1, 1)")
                   .ok());
  // The same insert with an existing state succeeds, so the refusal above was due to the state
  // alone.
  ASSERT_TRUE(db.exec("INSERT INTO ideas(id, title, body, workflow_state_id, created_at, updated_at) "
                      "VALUES('idea_1', 't', 'b', 'wfstate_paused', 1, 1)")
                  .ok());
  // The transitions go first so that the idea is what still holds on to the state; otherwise the
  // delete could fail because of them and prove nothing about ideas.
  EXPECT_FALSE(db.exec("DELETE FROM idea_workflow_transitions WHERE from_state_id = 'wfstate_paused' OR "
                       "to_state_id = 'wfstate_paused'; DELETE FROM idea_workflow_states WHERE id = 'wfstate_paused'")
                   .ok());
}

}  // namespace
}  // namespace lumeno::core
