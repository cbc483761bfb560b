#include "core/todo.h"

#include <gtest/gtest.h>

#include "support/core_fixtures.h"
#include "support/test_vault.h"

namespace lumeno::core {
namespace {

using testing::expect_plain;
using testing::expect_validation;
using testing::insert_idea_row;
using testing::log_payloads;
using testing::TestVault;

TodoId make_todo(App& app, const std::string& title, TodoStatus status = TodoStatus::Open,
                 const std::optional<std::string>& idea = std::nullopt) {
  auto id = create_todo(app, title, std::nullopt, status, std::nullopt, idea);
  EXPECT_TRUE(id.ok()) << id.error().text();
  return TodoId{id.ok() ? *id : ""};
}

Todo fetch(App& app, const TodoId& id) {
  auto todo = get_todo(app, id);
  EXPECT_TRUE(todo.ok()) << todo.error().text();
  return todo.ok() ? *todo : Todo{};
}

std::vector<std::string> titles(const Result<std::vector<TodoSummary>>& list) {
  EXPECT_TRUE(list.ok()) << list.error().text();
  std::vector<std::string> out;
  if (list.ok()) {
    for (const auto& t : *list) out.push_back(t.title);
  }
  return out;
}

TEST(Todos, StatusChangesFollowTheMatrix) {
  struct Case {
    TodoStatus from;
    TodoStatus to;
    bool allowed;
  };
  const std::vector<Case> cases = {
      {TodoStatus::Open, TodoStatus::Open, true},
      {TodoStatus::Open, TodoStatus::Completed, true},
      {TodoStatus::Open, TodoStatus::Deleted, false},
      {TodoStatus::Completed, TodoStatus::Open, true},
      {TodoStatus::Completed, TodoStatus::Completed, true},
      {TodoStatus::Completed, TodoStatus::Deleted, false},
      {TodoStatus::Deleted, TodoStatus::Open, false},
      {TodoStatus::Deleted, TodoStatus::Completed, false},
      {TodoStatus::Deleted, TodoStatus::Deleted, true},
  };
  for (const auto& c : cases) {
    std::string from(todo_status_text(c.from));
    std::string to(todo_status_text(c.to));
    SCOPED_TRACE(from + " -> " + to);
    EXPECT_EQ(todo_status_change_allowed(c.from, c.to), c.allowed);

    TestVault vault;
    auto& app = vault.app();
    TodoId id = make_todo(app, "task", c.from);
    Status changed = set_todo_status(app, id, c.to, "why");
    if (!c.allowed) {
      ASSERT_FALSE(changed.ok());
      testing::expect_core_error(changed.error(), CoreError::Kind::StateTransition, from, to);
      EXPECT_EQ(changed.error().text(), "invalid status transition: " + from + " -> " + to);
      EXPECT_EQ(fetch(app, id).status, c.from);
      EXPECT_EQ(vault.count("SELECT COUNT(*) FROM operation_logs WHERE operation_type = 'todo.status'"), 0);
      continue;
    }
    ASSERT_TRUE(changed.ok()) << changed.error().text();
    EXPECT_EQ(fetch(app, id).status, c.to);
    EXPECT_EQ(vault.column("SELECT old_workflow_state_id || ' ' || new_workflow_state_id || ' ' || payload_json "
                           "FROM operation_logs WHERE operation_type = 'todo.status'"),
              std::vector<std::string>{from + " " + to + " {\"from\":\"" + from + "\",\"reason\":\"why\",\"to\":\"" +
                                       to + "\"}"});
    std::string kind = c.to == TodoStatus::Completed ? "complete" : c.to == TodoStatus::Deleted ? "delete" : "";
    EXPECT_EQ(vault.column("SELECT decision_type FROM decision_records"),
              kind.empty() ? std::vector<std::string>{} : std::vector<std::string>{kind});
  }
}

TEST(Todos, CompletionRecordsADecisionLinkedToTheStatusRow) {
  TestVault vault;
  auto& app = vault.app();
  TodoId id = make_todo(app, "ship it");
  ASSERT_TRUE(set_todo_status(app, id, TodoStatus::Completed, "").ok());

  auto status_row = vault.column("SELECT id FROM operation_logs WHERE operation_type = 'todo.status'");
  ASSERT_EQ(status_row.size(), 1u);
  EXPECT_EQ(vault.column("SELECT entity_type || '|' || entity_id || '|' || operation_log_id || '|' || decision_type || "
                         "'|' || summary || '|' || rationale || '|' || quote(metadata_json) || '|' || actor_type || "
                         "'|' || quote(actor_id) FROM decision_records"),
            std::vector<std::string>{"todo|" + id.str() + "|" + status_row[0] + "|complete|||NULL|user|NULL"});
  auto decision_id = vault.column("SELECT id FROM decision_records").front();
  EXPECT_EQ(vault.column("SELECT entity_type || ' ' || entity_id FROM operation_logs WHERE operation_type = "
                         "'decision.create'"),
            std::vector<std::string>{"decision_record " + decision_id});
  EXPECT_EQ(log_payloads(vault, "decision.create"),
            std::vector<Json>{Json({{"entity_type", "todo"},
                                    {"entity_id", id.str()},
                                    {"kind", "complete"},
                                    {"summary", ""},
                                    {"rationale", ""}})});
  // The status row comes before the decision's row.
  EXPECT_EQ(vault.column("SELECT operation_type FROM operation_logs ORDER BY rowid"),
            (std::vector<std::string>{"todo.create", "todo.status", "decision.create"}));
}

TEST(Todos, CompletionStampsAndOpenPositions) {
  TestVault vault;
  auto& app = vault.app();
  TodoId a = make_todo(app, "a");
  EXPECT_EQ(fetch(app, a).sort_order, 0);
  TodoId b = make_todo(app, "b");
  TodoId c = make_todo(app, "c");
  ASSERT_TRUE(app.db->exec("UPDATE todos SET sort_order = 7 WHERE id = '" + c.str() + "'").ok());
  TodoId done = make_todo(app, "done", TodoStatus::Completed);
  Todo done_row = fetch(app, done);
  EXPECT_EQ(done_row.sort_order, 8);
  EXPECT_FALSE(done_row.completed_at.has_value());
  ASSERT_TRUE(app.db->exec("UPDATE todos SET sort_order = 20 WHERE id = '" + done.str() + "'").ok());
  // Completed todos do not count toward the next open position.
  TodoId d = make_todo(app, "d");
  EXPECT_EQ(fetch(app, d).sort_order, 8);
  EXPECT_EQ(log_payloads(vault, "todo.create").back(),
            Json({{"title", "d"},
                  {"description", nullptr},
                  {"status", "open"},
                  {"due_at", nullptr},
                  {"linked_idea_id", nullptr},
                  {"sort_order", 8}}));

  ASSERT_TRUE(set_todo_status(app, b, TodoStatus::Completed, "finished").ok());
  Todo completed = fetch(app, b);
  EXPECT_EQ(completed.sort_order, 1);
  ASSERT_TRUE(completed.completed_at.has_value());

  ASSERT_TRUE(app.db->exec("UPDATE todos SET completed_at = 1 WHERE id = '" + b.str() + "'").ok());
  ASSERT_TRUE(set_todo_status(app, b, TodoStatus::Completed, "again").ok());
  EXPECT_GT(*fetch(app, b).completed_at, 1);
  EXPECT_EQ(vault.count("SELECT COUNT(*) FROM decision_records WHERE decision_type = 'complete' AND entity_id = '" +
                        b.str() + "'"),
            2);

  ASSERT_TRUE(set_todo_status(app, b, TodoStatus::Open, "not yet").ok());
  Todo reopened = fetch(app, b);
  EXPECT_EQ(reopened.sort_order, 9);
  EXPECT_FALSE(reopened.completed_at.has_value());
  EXPECT_EQ(vault.count("SELECT COUNT(*) FROM decision_records"), 2);

  // Open to open rewrites only updated_at.
  ASSERT_TRUE(app.db->exec("UPDATE todos SET updated_at = 1 WHERE id = '" + a.str() + "'").ok());
  ASSERT_TRUE(set_todo_status(app, a, TodoStatus::Open, "").ok());
  Todo same = fetch(app, a);
  EXPECT_EQ(same.sort_order, 0);
  EXPECT_GT(same.updated_at, 1);
  EXPECT_EQ(vault.count("SELECT COUNT(*) FROM decision_records"), 2);
}

TEST(Todos, InputLimits) {
  TestVault vault;
  auto& app = vault.app();
  TodoId id = make_todo(app, "task");

  EXPECT_TRUE(set_todo_status(app, id, TodoStatus::Open, std::string(1000, 'r')).ok());
  Status long_reason = set_todo_status(app, id, TodoStatus::Open, std::string(1001, 'r'));
  ASSERT_FALSE(long_reason.ok());
  expect_validation(long_reason.error(), "reason", "reason exceeds 1000 characters");

  auto blank = create_todo(app, " \n", std::nullopt, TodoStatus::Open, std::nullopt, std::nullopt);
  ASSERT_FALSE(blank.ok());
  expect_validation(blank.error(), "title", "title cannot be empty");
  auto description = create_todo(app, "t", std::string(2001, 'd'), TodoStatus::Open, std::nullopt, std::nullopt);
  ASSERT_FALSE(description.ok());
  expect_validation(description.error(), "description", "description exceeds 2000 characters");
  auto malformed = create_todo(app, "t", std::nullopt, TodoStatus::Open, std::nullopt, "todo_x");
  ASSERT_FALSE(malformed.ok());
  expect_plain(malformed.error(), "invalid IdeaId: must start with 'idea_'");
  auto unknown = create_todo(app, "t", std::nullopt, TodoStatus::Open, std::nullopt, "idea_nope");
  ASSERT_FALSE(unknown.ok());
  testing::expect_core_error(unknown.error(), CoreError::Kind::NotFound, "idea", "idea_nope");
  EXPECT_EQ(vault.count("SELECT COUNT(*) FROM todos"), 1);

  // An edit without any field is refused before the todo is looked up.
  auto empty_edit = update_todo(app, TodoId{"todo_nope"}, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
  ASSERT_FALSE(empty_edit.ok());
  expect_validation(empty_edit.error(), "edit", "todo edit requires at least one field");
  auto missing = update_todo(app, TodoId{"todo_nope"}, "title", std::nullopt, std::nullopt, std::nullopt);
  ASSERT_FALSE(missing.ok());
  testing::expect_core_error(missing.error(), CoreError::Kind::NotFound, "todo", "todo_nope");
  EXPECT_EQ(missing.error().text(), "todo not found: todo_nope");
}

TEST(Todos, EditsMergeButAlwaysReplaceTheIdeaLink) {
  TestVault vault;
  auto& app = vault.app();
  std::string idea = insert_idea_row(vault, std::nullopt, /*trashed=*/true);
  auto created = create_todo(app, "title", "details", TodoStatus::Open, 100, idea);
  ASSERT_TRUE(created.ok()) << created.error().text();
  TodoId id{*created};

  auto renamed = update_todo(app, id, "new title", std::nullopt, std::nullopt, std::nullopt);
  ASSERT_TRUE(renamed.ok()) << renamed.error().text();
  EXPECT_EQ(renamed->title, "new title");
  EXPECT_EQ(renamed->description, std::optional<std::string>("details"));
  EXPECT_EQ(renamed->due_at, std::optional<int64_t>(100));
  EXPECT_FALSE(renamed->linked_idea_id.has_value());
  EXPECT_EQ(log_payloads(vault, "todo.update").back(),
            Json({{"old", {{"title", "title"}, {"description", "details"}, {"due_at", 100}, {"linked_idea_id", idea}}},
                  {"new",
                   {{"title", "new title"}, {"description", "details"}, {"due_at", 100}, {"linked_idea_id", nullptr}}}}));

  auto due_only = update_todo(app, id, std::nullopt, std::nullopt, 200, idea);
  ASSERT_TRUE(due_only.ok()) << due_only.error().text();
  EXPECT_EQ(due_only->title, "new title");
  EXPECT_EQ(due_only->description, std::optional<std::string>("details"));
  EXPECT_EQ(due_only->due_at, std::optional<int64_t>(200));
  ASSERT_TRUE(due_only->linked_idea_id.has_value());
  EXPECT_EQ(due_only->linked_idea_id->str(), idea);
}

TEST(Todos, ReorderTakesOpenTodosOnlyAndNoDuplicates) {
  TestVault vault;
  auto& app = vault.app();
  TodoId a = make_todo(app, "a");
  TodoId b = make_todo(app, "b");
  TodoId c = make_todo(app, "c");
  TodoId done = make_todo(app, "done", TodoStatus::Completed);

  struct Case {
    const char* label;
    std::vector<TodoId> ids;
    std::string message;  // empty: NotFound for todo_nope
  };
  const std::vector<Case> refused = {
      {"empty list", {}, "requires at least one todo id"},
      {"duplicate, before any lookup", {TodoId{"todo_nope"}, TodoId{"todo_nope"}}, "todo reorder contains duplicate id"},
      {"completed todo", {b, done, TodoId{"todo_nope"}}, "todo reorder only accepts open todos"},
      {"unknown todo", {b, TodoId{"todo_nope"}, done}, ""},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.label);
    Status s = reorder_todos(app, r.ids);
    ASSERT_FALSE(s.ok());
    if (r.message.empty()) {
      testing::expect_core_error(s.error(), CoreError::Kind::NotFound, "todo", "todo_nope");
    } else {
      expect_validation(s.error(), "ids", r.message);
    }
  }
  EXPECT_EQ(vault.column("SELECT sort_order FROM todos ORDER BY created_at, rowid"),
            (std::vector<std::string>{"0", "1", "2", "3"}));

  ASSERT_TRUE(reorder_todos(app, {b, a}).ok());
  EXPECT_EQ(fetch(app, b).sort_order, 0);
  EXPECT_EQ(fetch(app, a).sort_order, 1);
  EXPECT_EQ(fetch(app, c).sort_order, 2);
  EXPECT_EQ(vault.column("SELECT entity_id || ' ' || payload_json FROM operation_logs WHERE operation_type = "
                         "'todo.reorder'"),
            std::vector<std::string>{b.str() + " {\"ids\":[\"" + b.str() + "\",\"" + a.str() + "\"]}"});
}

TEST(Todos, DeleteRemovesTheRowAndKeepsItsDecisions) {
  TestVault vault;
  auto& app = vault.app();
  TodoId id = make_todo(app, "gone", TodoStatus::Open);
  ASSERT_TRUE(set_todo_status(app, id, TodoStatus::Completed, "done").ok());
  ASSERT_TRUE(delete_todo(app, id).ok());
  ASSERT_TRUE(delete_todo(app, TodoId{"todo_never"}).ok());
  EXPECT_EQ(vault.count("SELECT COUNT(*) FROM todos"), 0);
  EXPECT_EQ(vault.count("SELECT COUNT(*) FROM decision_records"), 1);
  EXPECT_EQ(vault.column("SELECT entity_id || ' ' || payload_json FROM operation_logs WHERE operation_type = "
                         "'todo.delete' ORDER BY rowid"),
            (std::vector<std::string>{id.str() + " {}", "todo_never {}"}));
  auto lookup = get_todo(app, id);
  ASSERT_FALSE(lookup.ok());
  testing::expect_core_error(lookup.error(), CoreError::Kind::NotFound, "todo", id.str());
}

TEST(Todos, ListsChooseTheirStatusesOrderAndIdea) {
  TestVault vault;
  auto& app = vault.app();
  std::string idea = insert_idea_row(vault);
  TodoId first = make_todo(app, "first");
  TodoId second = make_todo(app, "second", TodoStatus::Open, idea);
  TodoId early = make_todo(app, "done early");
  TodoId late = make_todo(app, "done late", TodoStatus::Open, idea);
  TodoId tie = make_todo(app, "done tie");
  make_todo(app, "deleted", TodoStatus::Deleted);
  for (const TodoId& id : {early, late, tie}) ASSERT_TRUE(set_todo_status(app, id, TodoStatus::Completed, "").ok());
  // Fixed stamps: newest completion first, ties by the latest change.
  ASSERT_TRUE(app.db->exec("UPDATE todos SET completed_at = 10, updated_at = 10 WHERE id = '" + early.str() + "'").ok());
  ASSERT_TRUE(app.db->exec("UPDATE todos SET completed_at = 30, updated_at = 30 WHERE id = '" + late.str() + "'").ok());
  ASSERT_TRUE(app.db->exec("UPDATE todos SET completed_at = 10, updated_at = 40 WHERE id = '" + tie.str() + "'").ok());
  ASSERT_TRUE(reorder_todos(app, {second, first}).ok());

  using S = TodoStatus;
  struct Case {
    const char* label;
    std::optional<std::vector<TodoStatus>> statuses;
    std::optional<std::string> idea;
    std::vector<std::string> titles;
  };
  const std::vector<Case> cases = {
      {"no status list", std::nullopt, std::nullopt,
       {"second", "first", "done early", "done late", "done tie", "deleted"}},
      {"no status list, one idea", std::nullopt, idea, {"second", "done late"}},
      {"empty list", std::vector<S>{}, std::nullopt, {}},
      {"open in manual order", std::vector<S>{S::Open}, std::nullopt, {"second", "first"}},
      {"completed by completion", std::vector<S>{S::Completed}, std::nullopt, {"done late", "done tie", "done early"}},
      {"completed for one idea", std::vector<S>{S::Completed}, idea, {"done late"}},
      {"deleted", std::vector<S>{S::Deleted}, std::nullopt, {"deleted"}},
      {"two statuses in manual order", std::vector<S>{S::Completed, S::Open}, std::nullopt,
       {"second", "first", "done early", "done late", "done tie"}},
      {"the same status twice", std::vector<S>{S::Open, S::Open}, idea, {"second"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(titles(list_todos(app, c.statuses, c.idea)), c.titles);
  }

  auto three = list_todos(app, std::vector<S>{S::Open, S::Completed, S::Deleted}, std::nullopt);
  ASSERT_FALSE(three.ok());
  expect_validation(three.error(), "statuses", "todo list supports at most two statuses");
  auto malformed = list_todos(app, std::vector<S>{}, "nope");
  ASSERT_FALSE(malformed.ok());
  expect_plain(malformed.error(), "invalid IdeaId: must start with 'idea_'");
}

}  // namespace
}  // namespace lumeno::core
