/*
 * Checks that the row readers turn SQLite result rows into records field by field, and that one
 * unreadable column fails the whole record with a message giving its position. fill seeds a vault
 * with linked rows; read_first runs a query, hands its first row to a reader and returns JSON or
 * an error text, so both tests compare plain strings. The first test shares one vault because its
 * queries only read, while the second builds a new vault per case because each case damages the
 * data. Readers go by column position, so a select list must keep the order its reader expects.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "api_dto/calendar_records.h"
#include "api_dto/decision_records.h"
#include "api_dto/folder_records.h"
#include "api_dto/idea_records.h"
#include "api_dto/todo_records.h"
#include "api_dto/vote_records.h"
#include "core/row_readers.h"
#include "support/test_vault.h"

namespace lumeno::core {
namespace {

using testing::TestVault;

// One row of every record's table, with links between them.
void fill(TestVault& vault) {
  Status filled = vault.db().exec(
      "INSERT INTO idea_folders VALUES('idea_folder_a', 'Work', NULL, 0, 1, 2), "
      "('idea_folder_b', 'Sub', 'idea_folder_a', 1, 3, 4);"
      "INSERT INTO ideas(id, title, body, workflow_state_id, priority, source, sort_order, folder_id, created_at, "
      "updated_at, archived_at, deleted_at) VALUES"
      "('idea_1', 'Title', 'Body', 'wfstate_inbox', 2, 'desktop', 5, 'idea_folder_a', 10, 11, NULL, NULL), "
      "('idea_2', 'T2', 'B2', 'wfstate_deleted', -1, NULL, 6, NULL, 12, 13, 14, 15);"
      "INSERT INTO todos VALUES('todo_1', 'Do', 'desc', 'completed', 3, 100, 101, 'idea_1', NULL, 0, 20, 21, NULL);"
      "INSERT INTO calendar_events(id, title, description, start_at, end_at, all_day, emoji, repeat_rule, status, "
      "linked_idea_id, linked_todo_id, created_at, updated_at, deleted_at) VALUES('event_1', 'Ev', NULL, 1000, "
      "NULL, 2, '\u2b50', NULL, 'scheduled', 'idea_1', 'todo_1', 30, 31, NULL);"
      "UPDATE todos SET linked_event_id = 'event_1';"
      "INSERT INTO decision_records VALUES('decision_1', 'idea', 'idea_1', NULL, 'archive', 'sum', NULL, "
      "'{\"a\":1}', 'user', NULL, 40);"
      "INSERT INTO perspectives VALUES('persp_x', 'X', NULL, 2, 1, 50);"
      "INSERT INTO votes VALUES('vote_1', 'idea_1', 'persp_x', 2, NULL, 'local-user', 60);");
  // ASSERT_TRUE leaves only fill, not the test that called it. When later comparisons fail as
  // well, this message is the one to read first.
  ASSERT_TRUE(filled.ok()) << filled.error().text();
}

// Reads the first row of the query with the reader and writes it as JSON text, or gives
// "error: " and the reader's failure.
template <class Reader, class Writer>
std::string read_first(TestVault& vault, const std::string& sql, Reader reader, Writer writer) {
  // stmt has to stay alive until the reader is done, because the reader takes its values from the
  // row the statement stands on.
  auto stmt = vault.db().prepare(sql);
  // A separate prefix keeps a mistake in the test's SQL from looking like a failure of the reader.
  if (!stmt.ok()) return "prepare: " + stmt.error().text();
  auto row = stmt->step();
  // A failed step and an empty result give the same text, and neither can match an expected string
  // in this file.
  if (!row.ok() || !*row) return "no row";
  auto record = reader(*stmt);
  if (!record.ok()) return "error: " + record.error().text();
  return compact_json(writer(*record));
}

// Hides the record type behind a function that returns text, so readers of unrelated types fit in
// one table of cases.
struct ReaderCase {
  std::string label;
  // Holds the query, the reader and the writer together, since a reader only works with a query
  // that lists its columns in the right order.
  std::function<std::string(TestVault&)> read;
  std::string expected;
};

TEST(RowReaders, EveryReaderFillsEveryFieldFromItsColumns) {
  TestVault vault;
  fill(vault);
  // Expected JSON has its keys in alphabetical order, whatever the order of the select list. An
  // absent optional value is written as null, not left out.
  const ReaderCase cases[] = {
      {"idea",
       [](TestVault& v) {
         return read_first(v,
                           "SELECT id, title, body, workflow_state_id, priority, source, sort_order, folder_id, "
                           "created_at, updated_at, archived_at, deleted_at FROM ideas WHERE id = 'idea_1'",
                           idea_from_row, idea_to_json);
       },
       R"({"archived_at":null,"body":"Body","created_at":10,"deleted_at":null,"folder_id":"idea_folder_a",)"
       R"("id":"idea_1","priority":2,"sort_order":5,"source":"desktop","title":"Title","updated_at":11,)"
       R"("workflow_state_id":"wfstate_inbox"})"},
      {"trashed idea",
       [](TestVault& v) {
         // Turns the optional fields of idea_1 around: source and folder_id are NULL here,
         // archived_at and deleted_at are set. It also shows that a negative priority survives.
         return read_first(v,
                           "SELECT id, title, body, workflow_state_id, priority, source, sort_order, folder_id, "
                           "created_at, updated_at, archived_at, deleted_at FROM ideas WHERE id = 'idea_2'",
                           idea_from_row, idea_to_json);
       },
       R"({"archived_at":14,"body":"B2","created_at":12,"deleted_at":15,"folder_id":null,"id":"idea_2",)"
       R"("priority":-1,"sort_order":6,"source":null,"title":"T2","updated_at":13,"workflow_state_id":"wfstate_deleted"})"},
      {"idea summary, qualified columns",
       [](TestVault& v) {
         // The table prefix makes no difference to the reader, so the same reader can serve joins
         // where a bare id would be ambiguous.
         return read_first(v,
                           "SELECT ideas.id, ideas.title, ideas.workflow_state_id, ideas.folder_id, ideas.sort_order, "
                           "ideas.created_at, ideas.updated_at FROM ideas WHERE id = 'idea_2'",
                           idea_summary_from_row, idea_summary_to_json);
       },
       R"({"created_at":12,"folder_id":null,"id":"idea_2","sort_order":6,"title":"T2","updated_at":13,)"
       R"("workflow_state_id":"wfstate_deleted"})"},
      {"trash entry",
       [](TestVault& v) {
         // The row's state is wfstate_deleted, yet previous_workflow_state_id comes out null: the
         // current state must not be passed off as the one before deletion.
         return read_first(v,
                           "SELECT id, title, body, workflow_state_id, deleted_at, created_at, updated_at FROM ideas "
                           "WHERE id = 'idea_2'",
                           trash_entry_from_row, trash_entry_to_json);
       },
       R"({"body":"B2","created_at":12,"deleted_at":15,"id":"idea_2","previous_workflow_state_id":null,)"
       R"("title":"T2","updated_at":13})"},
      {"todo",
       [](TestVault& v) {
         // priority has to be in the select list although the JSON has no such key. Leaving it out
         // would shift due_at and everything after it by one position.
         return read_first(v,
                           "SELECT id, title, description, status, priority, due_at, completed_at, linked_idea_id, "
                           "linked_event_id, sort_order, created_at, updated_at, deleted_at FROM todos",
                           todo_from_row, todo_to_json);
       },
       R"({"completed_at":101,"created_at":20,"deleted_at":null,"description":"desc","due_at":100,"id":"todo_1",)"
       R"("linked_event_id":"event_1","linked_idea_id":"idea_1","sort_order":0,"status":"completed","title":"Do",)"
       R"("updated_at":21})"},
      {"todo summary",
       [](TestVault& v) {
         return read_first(v,
                           "SELECT id, title, status, due_at, linked_idea_id, sort_order, updated_at FROM todos",
                           todo_summary_from_row, todo_summary_to_json);
       },
       R"({"due_at":100,"id":"todo_1","linked_idea_id":"idea_1","sort_order":0,"status":"completed","title":"Do",)"
       R"("updated_at":21})"},
      {"calendar event, all_day 2",
       [](TestVault& v) {
         return read_first(v,
                           "SELECT id, title, description, start_at, end_at, all_day, emoji, repeat_rule, "
                           "linked_idea_id, linked_todo_id, created_at, updated_at, deleted_at FROM calendar_events",
                           calendar_event_from_row, calendar_event_to_json);
       },
       "{\"all_day\":true,\"created_at\":30,\"deleted_at\":null,\"description\":null,\"emoji\":\"\u2b50\","
       "\"end_at\":null,\"id\":\"event_1\",\"linked_idea_id\":\"idea_1\",\"linked_todo_id\":\"todo_1\","
       "\"repeat_rule\":null,\"start_at\":1000,\"title\":\"Ev\",\"updated_at\":31}"},
      {"calendar event summary",
       [](TestVault& v) {
         return read_first(v, "SELECT id, title, start_at, emoji, repeat_rule, updated_at FROM calendar_events",
                           calendar_event_summary_from_row, calendar_event_summary_to_json);
       },
       "{\"emoji\":\"\u2b50\",\"id\":\"event_1\",\"repeat_rule\":null,\"start_at\":1000,\"title\":\"Ev\","
       "\"updated_at\":31}"},
      {"folder",
       [](TestVault& v) {
         // Picks the subfolder because its parent_id is set, so the optional folder id is really
         // parsed instead of skipped as NULL.
         return read_first(v,
                           "SELECT id, name, parent_id, sort_order, created_at, updated_at FROM idea_folders "
                           "WHERE id = 'idea_folder_b'",
                           idea_folder_from_row, idea_folder_to_json);
       },
       R"({"created_at":3,"id":"idea_folder_b","name":"Sub","parent_id":"idea_folder_a","sort_order":1,"updated_at":4})"},
      {"decision record, bare NULL rationale",
       [](TestVault& v) {
         // rationale is NULL in the table but comes out as an empty string, unlike
         // operation_log_id and actor_id, which stay null.
         return read_first(v,
                           "SELECT id, entity_type, entity_id, operation_log_id, decision_type, summary, rationale, "
                           "metadata_json, actor_type, actor_id, created_at FROM decision_records",
                           decision_record_from_row, decision_record_to_json);
       },
       R"({"actor_id":null,"actor_type":"user","created_at":40,"decision_type":"archive","entity_id":"idea_1",)"
       R"("entity_type":"idea","id":"decision_1","operation_log_id":null,"rationale":"","summary":"sum"})"},
      {"decision record, IFNULL rationale",
       [](TestVault& v) {
         // Must give the same JSON as the bare column. The IFNULL expression is no longer a column
         // called rationale, so this also holds the reader to positions instead of names.
         return read_first(v,
                           "SELECT id, entity_type, entity_id, operation_log_id, decision_type, summary, "
                           "IFNULL(rationale, ''), metadata_json, actor_type, actor_id, created_at FROM "
                           "decision_records",
                           decision_record_from_row, decision_record_to_json);
       },
       R"({"actor_id":null,"actor_type":"user","created_at":40,"decision_type":"archive","entity_id":"idea_1",)"
       R"("entity_type":"idea","id":"decision_1","operation_log_id":null,"rationale":"","summary":"sum"})"},
      {"perspective, integer weight",
       [](TestVault& v) {
         // The cast hands the reader an INTEGER 2 where the record has a floating-point weight; it
         // must be widened and written as 2.0, not refused as the wrong type.
         return read_first(v,
                           "SELECT id, name, description, CAST(weight AS INTEGER), is_active, created_at FROM "
                           "perspectives WHERE id = 'persp_x'",
                           perspective_from_row, perspective_to_json);
       },
       R"({"created_at":50,"description":null,"id":"persp_x","is_active":true,"name":"X","weight":2.0})"},
      {"vote",
       [](TestVault& v) {
         // perspective_name is not taken from votes but from the joined perspective, and the
         // reader expects it at index 3, straight after perspective_id.
         return read_first(v,
                           "SELECT v.id, v.idea_id, v.perspective_id, p.name, v.score, v.reason, v.voter, "
                           "v.created_at FROM votes v JOIN perspectives p ON p.id = v.perspective_id",
                           vote_from_row, vote_to_json);
       },
       R"({"created_at":60,"id":"vote_1","idea_id":"idea_1","perspective_id":"persp_x","perspective_name":"X",)"
       R"("reason":null,"score":2,"voter":"local-user"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // EXPECT, not ASSERT, so one wrong reader doesn't hide the results of the cases after it.
    EXPECT_EQ(c.read(vault), c.expected);
  }

  // Reads the record directly, because the text from read_first could not show whether
  // metadata_json was filled.
  auto decision = vault.db().prepare(
      "SELECT id, entity_type, entity_id, operation_log_id, decision_type, summary, rationale, metadata_json, "
      "actor_type, actor_id, created_at FROM decision_records");
  ASSERT_TRUE(decision.ok());
  // The star unwraps the step's result into whether there is a row. The reader may only be called
  // once this is true.
  ASSERT_TRUE(*decision->step());
  // The record keeps what its JSON leaves out.
  EXPECT_EQ(decision_record_from_row(*decision)->metadata_json, std::optional<std::string>(R"({"a":1})"));
  auto todo = vault.db().prepare(
      "SELECT id, title, description, status, priority, due_at, completed_at, linked_idea_id, linked_event_id, "
      "sort_order, created_at, updated_at, deleted_at FROM todos");
  ASSERT_TRUE(*todo->step());
  EXPECT_EQ(todo_from_row(*todo)->priority, 3);
}

// The highest rowid comes first. Some damage cases insert a further idea after the two from fill,
// and this order makes read_first pick that new row.
constexpr const char* kIdeaSql =
    "SELECT id, title, body, workflow_state_id, priority, source, sort_order, folder_id, created_at, updated_at, "
    "archived_at, deleted_at FROM ideas ORDER BY rowid DESC";

// Messages come in two forms. A value of the wrong storage class gives "Invalid column type" with
// the column's name, while text that is read but then rejected by its type gives "Conversion
// error" with the reason. Both count columns from zero.
TEST(RowReaders, AColumnThatDoesNotReadFailsTheRecord) {
  struct FailCase {
    std::string label;
    // SQL run after fill. It must itself succeed, so each case relies on the table accepting the
    // bad value and leaving it to the reader to refuse it.
    std::string damage;
    std::function<std::string(TestVault&)> read;
    std::string expected;
  };
  // Shared by the cases that insert a bad idea; cases that damage an existing row bring their own
  // query.
  auto idea = [](TestVault& v) { return read_first(v, kIdeaSql, idea_from_row, idea_to_json); };
  // x_2 is wrong twice, by its id at index 0 and its NULL priority at index 4, and only index 0 is
  // reported. The sort order 1.5 stays REAL even in an INTEGER column, because SQLite converts
  // only when nothing is lost, so the reader has to refuse it instead of cutting it to 1.
  const FailCase cases[] = {
      {"idea id without its prefix",
       "INSERT INTO ideas(id, title, body, workflow_state_id, created_at, updated_at) VALUES('x_1', 't', 'b', "
       "'wfstate_inbox', 1, 1)",
       idea, "error: Conversion error from type Text at index: 0, invalid IdeaId: must start with 'idea_'"},
      {"the first failing column is reported",
       "INSERT INTO ideas(id, title, body, workflow_state_id, priority, created_at, updated_at) VALUES('x_2', 't', "
       "'b', 'wfstate_inbox', NULL, 1, 1)",
       idea, "error: Conversion error from type Text at index: 0, invalid IdeaId: must start with 'idea_'"},
      {"NULL priority",
       "INSERT INTO ideas(id, title, body, workflow_state_id, priority, created_at, updated_at) VALUES('idea_3', "
       "'t', 'b', 'wfstate_inbox', NULL, 1, 1)",
       idea, "error: Invalid column type Null at index: 4, name: priority"},
      {"REAL sort order",
       "INSERT INTO ideas(id, title, body, workflow_state_id, sort_order, created_at, updated_at) VALUES('idea_3', "
       "'t', 'b', 'wfstate_inbox', 1.5, 1, 1)",
       idea, "error: Invalid column type Real at index: 6, name: sort_order"},
      {"idea folder id without its prefix",
       "PRAGMA foreign_keys = OFF; UPDATE ideas SET folder_id = 'folder_a' WHERE id = 'idea_2'",
       [](TestVault& v) {
         // No folder is called folder_a, so foreign keys are switched off to get the value stored.
         // In this summary list folder_id is at index 3; in the full idea list it would be 7.
         return read_first(v,
                           "SELECT id, title, workflow_state_id, folder_id, sort_order, created_at, updated_at FROM "
                           "ideas WHERE id = 'idea_2'",
                           idea_summary_from_row, idea_summary_to_json);
       },
       "error: Conversion error from type Text at index: 3, invalid IdeaFolderId: must start with 'idea_folder_'"},
      {"trashed idea without deleted_at", "UPDATE ideas SET deleted_at = NULL WHERE id = 'idea_2'",
       [](TestVault& v) {
         // A NULL deleted_at is fine for idea_from_row, but a trash entry requires it, so the same
         // stored value is an error here.
         return read_first(v,
                           "SELECT id, title, body, workflow_state_id, deleted_at, created_at, updated_at FROM ideas "
                           "WHERE id = 'idea_2'",
                           trash_entry_from_row, trash_entry_to_json);
       },
       "error: Invalid column type Null at index: 4, name: deleted_at"},
      {"folder parent without its prefix",
       "PRAGMA foreign_keys = OFF; UPDATE idea_folders SET parent_id = 'folder_a' WHERE id = 'idea_folder_b'",
       [](TestVault& v) {
         // NULL is allowed as a parent, but a malformed id must not be treated as no parent, which
         // would move the folder to the top level.
         return read_first(v,
                           "SELECT id, name, parent_id, sort_order, created_at, updated_at FROM idea_folders WHERE "
                           "id = 'idea_folder_b'",
                           idea_folder_from_row, idea_folder_to_json);
       },
       "error: Conversion error from type Text at index: 2, invalid IdeaFolderId: must start with 'idea_folder_'"},
      {"unknown todo status", "UPDATE todos SET status = 'Open'",
       [](TestVault& v) {
         // An unknown status is not replaced by a default. The message quotes the stored text, so
         // the bad row can be found.
         return read_first(v, "SELECT id, title, status, due_at, linked_idea_id, sort_order, updated_at FROM todos",
                           todo_summary_from_row, todo_summary_to_json);
       },
       "error: Conversion error from type Text at index: 2, invalid todo status: Open"},
      {"event's todo link without its prefix",
       "PRAGMA foreign_keys = OFF; UPDATE calendar_events SET linked_todo_id = 'task_1'",
       [](TestVault& v) {
         // The idea link at index 8 is intact and reads first; counting from zero, linked_todo_id
         // is index 9.
         return read_first(v,
                           "SELECT id, title, description, start_at, end_at, all_day, emoji, repeat_rule, "
                           "linked_idea_id, linked_todo_id, created_at, updated_at, deleted_at FROM calendar_events",
                           calendar_event_from_row, calendar_event_to_json);
       },
       "error: Conversion error from type Text at index: 9, invalid TodoId: must start with 'todo_'"},
      {"text weight", "UPDATE perspectives SET weight = 'heavy' WHERE id = 'persp_x'",
       [](TestVault& v) {
         // Selects weight without the cast used in the first test: CAST would turn 'heavy' into 0
         // and hide the damage.
         return read_first(v,
                           "SELECT id, name, description, weight, is_active, created_at FROM perspectives WHERE id = "
                           "'persp_x'",
                           perspective_from_row, perspective_to_json);
       },
       "error: Invalid column type Text at index: 3, name: weight"},
      {"NULL is_active", "UPDATE perspectives SET is_active = NULL WHERE id = 'persp_x'",
       [](TestVault& v) {
         // NULL is neither true nor false here. Reading it as false would silently switch the
         // perspective off.
         return read_first(v,
                           "SELECT id, name, description, weight, is_active, created_at FROM perspectives WHERE id = "
                           "'persp_x'",
                           perspective_from_row, perspective_to_json);
       },
       "error: Invalid column type Null at index: 4, name: is_active"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // A new vault for each case, since the damage stays in the tables and a switched-off
    // foreign_keys setting stays on the connection.
    TestVault vault;
    fill(vault);
    Status damaged = vault.db().exec(c.damage);
    // Stops the test if the damage was not applied; the read would then be judged against intact
    // data.
    ASSERT_TRUE(damaged.ok()) << damaged.error().text();
    EXPECT_EQ(c.read(vault), c.expected);
  }
}

}  // namespace
}  // namespace lumeno::core
