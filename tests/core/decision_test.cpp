/*
 * Drives the decision code from text input to stored row and back. create_decision_record checks
 * outside text and then writes a decision_records row together with an operation_logs row, while
 * record_operation_decision does the writing inside a transaction its caller has opened, tied to a
 * log row written just before. list_decision_records reads the rows of one entity back. Tests that
 * need storage build their own TestVault and look at the tables through plain SQL, so column
 * values, payload key order and row order are all part of what is pinned here.
 */
#include "core/decision.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/idea_operations.h"
#include "core/operation_log.h"
#include "core/trash.h"
#include "support/test_vault.h"

namespace lumeno::core {
namespace {

using testing::TestVault;

void put_todo(TestVault& vault, const std::string& id, const std::string& status) {
  vault.column("INSERT INTO todos(id, title, status, created_at, updated_at) VALUES('" + id + "', 't', '" + status +
               "', 1, 1)");
}

TEST(DecisionKind, ParsesExactlyTheSevenKinds) {
  // The table is used in both directions below, text to kind and kind to text, so a kind whose two
  // spellings drift apart fails here.
  const std::vector<std::pair<std::string, DecisionKind>> kinds = {
      {"merge", DecisionKind::Merge},     {"select", DecisionKind::Select},   {"reject", DecisionKind::Reject},
      {"delete", DecisionKind::Delete},   {"archive", DecisionKind::Archive}, {"restore", DecisionKind::Restore},
      {"unselect", DecisionKind::Unselect},
  };
  for (const auto& [text, kind] : kinds) {
    SCOPED_TRACE(text);
    auto parsed = parse_decision_kind(text);
    ASSERT_TRUE(parsed.ok());
    EXPECT_EQ(*parsed, kind);
    EXPECT_EQ(decision_kind_text(kind), text);
  }
  // Matching is exact: no case folding and no trimming. "pause" and "complete" are refused
  // although both occur as stored decision types elsewhere, so this parser covers fewer texts than
  // the column may hold.
  for (const char* text : {"Merge", " merge", "merge ", "pause", "complete", ""}) {
    SCOPED_TRACE(text);
    auto refused = parse_decision_kind(text);
    ASSERT_FALSE(refused.ok());
    ASSERT_TRUE(refused.error().is_core());
    // The input is repeated unchanged in the message, so for the empty text it ends right after
    // the colon and blank.
    EXPECT_EQ(*refused.error().core(), CoreError::validation("kind", std::string("invalid decision kind: ") + text));
  }
}

TEST(CreateDecisionRecord, RefusesBadInputWithPlainMessagesAndMissingEntitiesAsNotFound) {
  TestVault vault;
  auto& app = vault.app();
  // not_found doubles as the expected value of is_core(): a missing entity comes back as a core
  // error, and the other refusals as plain text.
  struct Case {
    const char* entity_type;
    const char* entity_id;
    const char* kind;
    std::string message;
    bool not_found;
  };
  // The rows fix the order of the checks: kind, entity type, id prefix, existence. The third row
  // is wrong in kind, type and id, yet just the kind is reported; "Idea" with id "bad" stops at
  // the type. A bad kind shows up twice in its message because the parser's own text is appended
  // to the caller's prefix.
  const std::vector<Case> cases = {
      {"idea", "idea_x", "Merge", "invalid decision kind 'Merge': invalid decision kind: Merge", false},
      {"idea", "idea_x", " merge", "invalid decision kind ' merge': invalid decision kind:  merge", false},
      {"calendar_event", "bad", "nope", "invalid decision kind 'nope': invalid decision kind: nope", false},
      {"Idea", "bad", "merge", "unsupported entity_type for decision: Idea", false},
      {"calendar_event", "event_x", "select", "unsupported entity_type for decision: calendar_event", false},
      {"idea", "todo_x", "select", "invalid IdeaId: must start with 'idea_'", false},
      {"todo", "idea_x", "select", "invalid TodoId: must start with 'todo_'", false},
      {"idea", "idea_missing", "select", "idea not found: idea_missing", true},
      {"todo", "todo_missing", "reject", "todo not found: todo_missing", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    auto made = create_decision_record(app, c.entity_type, c.entity_id, c.kind, "s", "r");
    ASSERT_FALSE(made.ok());
    EXPECT_EQ(made.error().is_core(), c.not_found);
    EXPECT_EQ(made.error().text(), c.message);
  }
  // After all nine refusals there is no record, no log row and no journal line, so the checks must
  // finish before the first write.
  EXPECT_EQ(vault.count("SELECT COUNT(*) FROM decision_records"), 0);
  EXPECT_EQ(vault.count("SELECT COUNT(*) FROM operation_logs"), 0);
  EXPECT_EQ(vault.journal_line_count(), 0);
}

TEST(CreateDecisionRecord, AddsRecordsToTrashedIdeasAndDeletedTodos) {
  TestVault vault;
  auto& app = vault.app();
  auto idea = create_idea(app, "idea", "", std::nullopt, std::nullopt, std::nullopt);
  ASSERT_TRUE(idea.ok());
  ASSERT_TRUE(delete_idea(app, IdeaId{*idea}, "").ok());
  // A status of "deleted" leaves the row in place, and a present row is enough for the existence
  // check.
  put_todo(vault, "todo_done", "deleted");

  auto on_idea = create_decision_record(app, "idea", *idea, "merge", "", "");
  ASSERT_TRUE(on_idea.ok()) << on_idea.error().text();
  // The outer blanks and the newline are there to prove that neither text is trimmed on the way to
  // the table.
  auto on_todo = create_decision_record(app, "todo", "todo_done", "reject", "  why  ", "because\n");
  ASSERT_TRUE(on_todo.ok()) << on_todo.error().text();
  EXPECT_TRUE(on_todo->starts_with("decision_"));
  // The id is the 9 characters of "decision_" plus 32 more, 41 in all.
  EXPECT_EQ(on_todo->size(), 9u + 32u);

  auto todo_records = list_decision_records(app, "todo", "todo_done");
  ASSERT_TRUE(todo_records.ok()) << todo_records.error().text();
  ASSERT_EQ(todo_records->size(), 1u);
  const DecisionRecord& record = todo_records->front();
  EXPECT_EQ(record.id, *on_todo);
  EXPECT_EQ(record.entity_type, "todo");
  // A record made directly belongs to no logged operation, so the link stays empty;
  // record_operation_decision is the call that fills it.
  EXPECT_EQ(record.operation_log_id, std::nullopt);
  EXPECT_EQ(record.decision_type, "reject");
  EXPECT_EQ(record.summary, "  why  ");
  EXPECT_EQ(record.rationale, "because\n");
  EXPECT_EQ(record.metadata_json, std::nullopt);
  EXPECT_EQ(record.actor_type, "user");
  EXPECT_EQ(record.actor_id, std::nullopt);

  // Empty texts are stored as texts, not NULL.
  EXPECT_EQ(vault.column("SELECT quote(summary) || quote(rationale) FROM decision_records WHERE id = '" + *on_idea +
                         "'"),
            std::vector<std::string>{"''''"});
  EXPECT_EQ(vault.column("SELECT entity_type || '|' || entity_id || '|' || payload_json || '|' || "
                         "quote(old_workflow_state_id) || quote(new_workflow_state_id) FROM operation_logs WHERE "
                         "entity_id IN ('" + *on_idea + "', '" + *on_todo + "') ORDER BY rowid"),
            (std::vector<std::string>{
                "decision_record|" + *on_idea + "|{\"entity_id\":\"" + *idea +
                    "\",\"entity_type\":\"idea\",\"kind\":\"merge\",\"rationale\":\"\",\"summary\":\"\"}|NULLNULL",
                "decision_record|" + *on_todo +
                    "|{\"entity_id\":\"todo_done\",\"entity_type\":\"todo\",\"kind\":\"reject\",\"rationale\":"
                    "\"because\\n\",\"summary\":\"  why  \"}|NULLNULL",
            }));
}

TEST(ListDecisionRecords, ReturnsOneEntitysRecordsOldestFirst) {
  TestVault vault;
  auto& app = vault.app();
  // The rows are inserted out of time order. decision_tie2 goes in before decision_tie1 with the
  // same created_at of 200, so the expected result shows that ties follow insertion order and not
  // the id.
  put_todo(vault, "todo_a", "open");
  // Rows with a NULL rationale and an idea record under the same id text.
  vault.column("INSERT INTO decision_records(id, entity_type, entity_id, decision_type, summary, rationale, "
               "actor_type, actor_id, created_at) VALUES"
               "('decision_late', 'todo', 'todo_a', 'complete', 'late', NULL, 'user', 'me', 300),"
               "('decision_early', 'todo', 'todo_a', 'select', 'early', 'r', 'agent', NULL, 100),"
               "('decision_tie2', 'todo', 'todo_a', 'reject', 'tie 2', NULL, 'user', NULL, 200),"
               "('decision_other', 'idea', 'todo_a', 'merge', 'idea side', NULL, 'user', NULL, 50)");
  vault.column("INSERT INTO decision_records(id, entity_type, entity_id, decision_type, summary, actor_type, "
               "created_at) VALUES('decision_tie1', 'todo', 'todo_a', 'reject', 'tie 1', 'user', 200)");

  auto records = list_decision_records(app, "todo", "todo_a");
  ASSERT_TRUE(records.ok()) << records.error().text();
  std::vector<std::string> seen;
  // A missing actor prints as "-", while a NULL rationale prints as nothing because it is read
  // back as empty text.
  for (const auto& r : *records) seen.push_back(r.id + "|" + r.rationale + "|" + r.actor_id.value_or("-"));
  EXPECT_EQ(seen, (std::vector<std::string>{"decision_early|r|-", "decision_tie2||-", "decision_tie1||-",
                                            "decision_late||me"}));

  auto idea_side = list_decision_records(app, "idea", "todo_a");
  ASSERT_TRUE(idea_side.ok());
  ASSERT_EQ(idea_side->size(), 1u);
  EXPECT_EQ(idea_side->front().summary, "idea side");

  // An unknown type or id is an empty list here, not an error.
  for (auto [type, id] : {std::pair{"Todo", "todo_a"}, std::pair{"todo", "todo_missing"}}) {
    auto none = list_decision_records(app, type, id);
    ASSERT_TRUE(none.ok());
    EXPECT_TRUE(none->empty());
  }

  // SQLite accepts text in created_at, but the reader does not. One such row fails the whole
  // listing, even though four readable rows match as well.
  vault.column("INSERT INTO decision_records(id, entity_type, entity_id, decision_type, summary, actor_type, "
               "created_at) VALUES('decision_bad', 'todo', 'todo_a', 'reject', 'bad', 'user', 'noon')");
  auto broken = list_decision_records(app, "todo", "todo_a");
  ASSERT_FALSE(broken.ok());
  EXPECT_FALSE(broken.error().is_core());
}

TEST(RecordOperationDecision, NamesATodoByEntityTypeAndId) {
  TestVault vault;
  auto& app = vault.app();
  put_todo(vault, "todo_a", "completed");
  // The log row has to come first, since its id is what the decision record points to. Both writes
  // share one transaction and so stand or fall together.
  auto made = run_in_transaction(*app.db, [&]() -> Result<std::string> {
    std::string op = TRY(log_operation(app, "todo", "todo_a", "todo.status", Json::object()));
    // "complete" is accepted although parse_decision_kind refuses it: this path takes its kind
    // from the calling code. The caller also supplies the time, 42.
    return record_operation_decision(app, "todo", "todo_a", op, "complete", "finished", 42);
  });
  ASSERT_TRUE(made.ok()) << made.error().text();
  EXPECT_EQ(vault.column("SELECT operation_log_id = (SELECT id FROM operation_logs WHERE operation_type = "
                         "'todo.status') FROM decision_records"),
            std::vector<std::string>{"1"});
  EXPECT_EQ(vault.column("SELECT payload_json FROM operation_logs WHERE operation_type = 'decision.create'"),
            std::vector<std::string>{"{\"entity_id\":\"todo_a\",\"entity_type\":\"todo\",\"kind\":\"complete\","
                                     "\"rationale\":\"\",\"summary\":\"finished\"}"});
  // No rationale is passed on this path, and it is stored as empty text, which quote() shows as
  // two single quotes.
  EXPECT_EQ(vault.column("SELECT created_at || quote(rationale) FROM decision_records"),
            std::vector<std::string>{"42''"});

  // A link to a log row that does not exist fails the caller's transaction.
  auto dangling = run_in_transaction(*app.db, [&]() {
    return record_operation_decision(app, "todo", "todo_a", "op_missing", "delete", "", 43);
  });
  ASSERT_FALSE(dangling.ok());
  EXPECT_EQ(vault.count("SELECT COUNT(*) FROM decision_records"), 1);
  EXPECT_EQ(vault.count("SELECT COUNT(*) FROM operation_logs"), 2);
}

}  // namespace
}  // namespace lumeno::core
