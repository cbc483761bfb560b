#include "core/todo.h"

#include <gtest/gtest.h>

#include "support/core_fixtures.h"
#include "support/test_vault.h"

namespace lumeno::core {
namespace {

using testing::expect_refused;
using testing::insert_idea_row;
using testing::log_payloads;
using testing::TestVault;

TodoId make_todo(App& app, const std::string& title, TodoStatus status = TodoStatus::Open,
                 const std::optional<std::string>& idea = std::nullopt) {
  auto id = create_todo(app, title, std::nullopt, status, std::nullopt, idea);
  EXPECT_TRUE(id.ok()) << id.error().text();
  return TodoId{id.ok() ? *id : ""};
}

Todo fetch_todo(App& app, const TodoId& id) {
  auto todo = get_todo(app, id);
  EXPECT_TRUE(todo.ok()) << todo.error().text();
  return todo.ok() ? *todo : Todo{};
}

// Keeps the order of the list, so comparing the titles also checks the sorting.
std::vector<std::string> todo_titles(const Result<std::vector<TodoSummary>>& list) {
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
  // Holds all nine pairs. Staying in the same status is allowed, open and completed can change
  // into each other, and deleted can be neither entered nor left by a status change.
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
      expect_refused(changed, CoreError::state_transition(from, to));
      EXPECT_EQ(changed.error().text(), "invalid status transition: " + from + " -> " + to);
      EXPECT_EQ(fetch_todo(app, id).status, c.from);
      // A refused change leaves no trace in the log, not even a record of the attempt.
      EXPECT_EQ(vault.count("SELECT COUNT(*) FROM operation_logs WHERE operation_type = 'todo.status'"), 0);
      continue;
    }
    ASSERT_TRUE(changed.ok()) << changed.error().text();
    EXPECT_EQ(fetch_todo(app, id).status, c.to);
    // The two state columns repeat the status texts held in the payload, whose keys are in
    // alphabetical order. Open to open gives: open open
    // {"from":"open","reason":"why","to":"open"}. A change to the same status therefore still
    // writes its log row.
    EXPECT_EQ(vault.column("SELECT old_workflow_state_id || ' ' || new_workflow_state_id || ' ' || payload_json "
                           "FROM operation_logs WHERE operation_type = 'todo.status'"),
              std::vector<std::string>{from + " " + to + " {\"from\":\"" + from + "\",\"reason\":\"why\",\"to\":\"" +
                                       to + "\"}"});
    // The target alone decides the kind. Completed to completed records "complete" again, deleted
    // to deleted records "delete", and a change to open records nothing.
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
  // In SQL, joining text with NULL makes the whole result NULL, so the nullable columns go through
  // quote(). The empty reason is stored as empty text in both summary and rationale, which is why
  // three bars follow "complete" with nothing between them.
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
  // Positions start at 0, so b and c get 1 and 2.
  EXPECT_EQ(fetch_todo(app, a).sort_order, 0);
  TodoId b = make_todo(app, "b");
  TodoId c = make_todo(app, "c");
  ASSERT_TRUE(app.db->exec("UPDATE todos SET sort_order = 7 WHERE id = '" + c.str() + "'").ok());
  TodoId done = make_todo(app, "done", TodoStatus::Completed);
  Todo done_row = fetch_todo(app, done);
  EXPECT_EQ(done_row.sort_order, 8);
  EXPECT_FALSE(done_row.completed_at.has_value());
  ASSERT_TRUE(app.db->exec("UPDATE todos SET sort_order = 20 WHERE id = '" + done.str() + "'").ok());
  // Completed todos do not count toward the next open position.
  TodoId d = make_todo(app, "d");
  // The open positions still end at 7, so d gets 8 as well, although "done" was moved to 20.
  EXPECT_EQ(fetch_todo(app, d).sort_order, 8);
  EXPECT_EQ(log_payloads(vault, "todo.create").back(),
            Json({{"title", "d"},
                  {"description", nullptr},
                  {"status", "open"},
                  {"due_at", nullptr},
                  {"linked_idea_id", nullptr},
                  {"sort_order", 8}}));

  // Steps on the same todos, in order: each starts from where the one before left them.
  struct Step {
    const char* label;
    TodoId todo;
    TodoStatus to;
    std::string stale;  // a time column set to 1 before the step, which the step must write anew
    int64_t sort_order;
    bool completed;  // whether the todo carries a completion time afterwards
    std::vector<std::string> decisions;
  };
  const std::string completed_b = "complete " + b.str();
  // Before the first step a, b, c and d stand at 0, 1, 7 and 8. Completing b leaves it at 1, and
  // reopening it puts it after d, at 9. Going from open to open is not a reopening, so a stays at
  // 0.
  const std::vector<Step> steps = {
      {"completing keeps the position and stamps the time", b, TodoStatus::Completed, "", 1, true,
       {completed_b}},
      {"completing again stamps anew and records again", b, TodoStatus::Completed, "completed_at", 1, true,
       {completed_b, completed_b}},
      {"reopening goes to the end and drops the stamp", b, TodoStatus::Open, "", 9, false,
       {completed_b, completed_b}},
      {"open to open rewrites only updated_at", a, TodoStatus::Open, "updated_at", 0, false,
       {completed_b, completed_b}},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.label);
    const std::string where = " WHERE id = '" + s.todo.str() + "'";
    if (!s.stale.empty()) {
      // Puts an old time in the column first. Two real stamps could fall on the same clock value,
      // and then a rewritten time would look the same as an untouched one.
      ASSERT_TRUE(app.db->exec("UPDATE todos SET " + s.stale + " = 1" + where).ok());
    }
    ASSERT_TRUE(set_todo_status(app, s.todo, s.to, s.label).ok());
    Todo after = fetch_todo(app, s.todo);
    EXPECT_EQ(after.sort_order, s.sort_order);
    EXPECT_EQ(after.completed_at.has_value(), s.completed);
    if (!s.stale.empty()) {
      // A value still equal to 1 would mean that the step left the column alone.
      EXPECT_GT(vault.count("SELECT " + s.stale + " FROM todos" + where), 1);
    }
    EXPECT_EQ(vault.column("SELECT decision_type || ' ' || entity_id FROM decision_records ORDER BY rowid"),
              s.decisions);
  }
}

TEST(Todos, StatusReasonsHoldAtMost1000Characters) {
  TestVault vault;
  auto& app = vault.app();
  TodoId id = make_todo(app, "task");

  // Open to open is an allowed change, so the length of the reason is the one thing that can make
  // these two calls differ: 1000 characters pass and 1001 do not.
  EXPECT_TRUE(set_todo_status(app, id, TodoStatus::Open, std::string(1000, 'r')).ok());
  expect_refused(set_todo_status(app, id, TodoStatus::Open, std::string(1001, 'r')),
                 CoreError::validation("reason", "reason exceeds 1000 characters"));
}

TEST(Todos, CreationRefusesBadInputAndWritesNothing) {
  TestVault vault;
  auto& app = vault.app();
  make_todo(app, "task");

  struct Refusal {
    const char* label;
    std::string title;
    std::optional<std::string> description;
    std::optional<std::string> idea;
    Error error;
  };
  const std::vector<Refusal> refusals = {
      {"blank title", " \n", std::nullopt, std::nullopt, CoreError::validation("title", "title cannot be empty")},
      {"2001-character description", "t", std::string(2001, 'd'), std::nullopt,
       CoreError::validation("description", "description exceeds 2000 characters")},
      {"malformed idea id", "t", std::nullopt, "todo_x", plain("invalid IdeaId: must start with 'idea_'")},
      {"unknown idea", "t", std::nullopt, "idea_nope", CoreError::not_found("idea", "idea_nope")},
  };
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.label);
    expect_refused(create_todo(app, r.title, r.description, TodoStatus::Open, std::nullopt, r.idea), r.error);
  }
  // Reads the table once after all refusals, so a row left behind by any of them would show.
  EXPECT_EQ(vault.count("SELECT COUNT(*) FROM todos"), 1);
}

TEST(Todos, EditsNeedAFieldAndAnExistingTodo) {
  TestVault vault;
  auto& app = vault.app();

  struct Refusal {
    const char* label;
    std::optional<std::string> title;
    Error error;
    std::string text;  // what a user reads
  };
  const std::vector<Refusal> refusals = {
      // An edit without any field is refused before the todo is looked up.
      {"no field", std::nullopt, CoreError::validation("edit", "todo edit requires at least one field"),
       "todo edit requires at least one field"},
      {"unknown todo", "title", CoreError::not_found("todo", "todo_nope"), "todo not found: todo_nope"},
  };
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.label);
    // The title is the one field that varies. Description, due time and idea are absent in both
    // cases, which makes the first an edit without any field.
    auto edited = update_todo(app, TodoId{"todo_nope"}, r.title, std::nullopt, std::nullopt, std::nullopt);
    ASSERT_FALSE(edited.ok());
    testing::expect_error(edited.error(), r.error);
    EXPECT_EQ(edited.error().text(), r.text);
  }
}

// The fields an edit may change, as the todo.update log writes them.
Json edit_fields(const Todo& todo) {
  // Absent values become JSON null instead of missing keys, so a dropped link appears as
  // linked_idea_id: null and cannot be confused with a field that was not logged.
  return Json({{"title", todo.title},
               {"description", todo.description ? Json(*todo.description) : Json(nullptr)},
               {"due_at", todo.due_at ? Json(*todo.due_at) : Json(nullptr)},
               {"linked_idea_id", todo.linked_idea_id ? Json(todo.linked_idea_id->str()) : Json(nullptr)}});
}

TEST(Todos, EditsMergeButAlwaysReplaceTheIdeaLink) {
  TestVault vault;
  auto& app = vault.app();
  // The idea is in the trash, yet both the creation and the second edit may link to it.
  std::string idea = insert_idea_row(vault, std::nullopt, /*trashed=*/true);
  auto created = create_todo(app, "title", "details", TodoStatus::Open, 100, idea);
  ASSERT_TRUE(created.ok()) << created.error().text();
  TodoId id{*created};

  // Edits of the same todo, in order: each starts from what the one before left.
  struct Edit {
    const char* label;
    std::optional<std::string> title;
    std::optional<int64_t> due_at;
    std::optional<std::string> idea;
    Json before;
    Json after;
  };
  // The description is fixed because no edit passes one, so it must survive both.
  auto fields = [](const char* title, int64_t due_at, const Json& idea_link) {
    return Json({{"title", title}, {"description", "details"}, {"due_at", due_at}, {"linked_idea_id", idea_link}});
  };
  // The first edit passes just a title: the due time stays 100, but the absent idea clears the
  // link. The second passes 200 and the idea: the title stays "new title" and the link is back. An
  // absent idea thus means "no link", while an absent title, description or due time means "keep".
  // A caller who wants to keep the link must pass it again.
  const Json original = fields("title", 100, idea);
  const Json renamed = fields("new title", 100, nullptr);
  const Json due_moved = fields("new title", 200, idea);
  const std::vector<Edit> edits = {
      {"a new title keeps the rest and drops the link", "new title", std::nullopt, std::nullopt, original, renamed},
      {"a new due time keeps the title and sets the link", std::nullopt, 200, idea, renamed, due_moved},
  };
  for (const auto& e : edits) {
    SCOPED_TRACE(e.label);
    auto edited = update_todo(app, id, e.title, std::nullopt, e.due_at, e.idea);
    ASSERT_TRUE(edited.ok()) << edited.error().text();
    EXPECT_EQ(edit_fields(*edited), e.after);
    EXPECT_EQ(edit_fields(fetch_todo(app, id)), e.after);
    // The newest log entry carries all four fields on both sides, including those the edit left
    // unchanged.
    EXPECT_EQ(log_payloads(vault, "todo.update").back(), Json({{"old", e.before}, {"new", e.after}}));
  }
}

TEST(Todos, ReorderTakesOpenTodosOnlyAndNoDuplicates) {
  TestVault vault;
  auto& app = vault.app();
  TodoId a = make_todo(app, "a");
  TodoId b = make_todo(app, "b");
  TodoId c = make_todo(app, "c");
  TodoId done = make_todo(app, "done", TodoStatus::Completed);

  struct Refusal {
    const char* label;
    std::vector<TodoId> ids;
    Error error;
  };
  const TodoId nope{"todo_nope"};
  // The last two lists hold the same ids in a different order. The ids are judged in the order
  // given, and the first bad one decides the error: "done" ahead of the unknown id gives the
  // validation error, the other way round gives not found.
  const std::vector<Refusal> refusals = {
      {"empty list", {}, CoreError::validation("ids", "requires at least one todo id")},
      {"duplicate, before any lookup", {nope, nope},
       CoreError::validation("ids", "todo reorder contains duplicate id")},
      {"completed todo", {b, done, nope}, CoreError::validation("ids", "todo reorder only accepts open todos")},
      {"unknown todo", {b, nope, done}, CoreError::not_found("todo", "todo_nope")},
  };
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.label);
    expect_refused(reorder_todos(app, r.ids), r.error);
  }
  EXPECT_EQ(vault.column("SELECT sort_order FROM todos ORDER BY created_at, rowid"),
            (std::vector<std::string>{"0", "1", "2", "3"}));

  ASSERT_TRUE(reorder_todos(app, {b, a}).ok());
  EXPECT_EQ(fetch_todo(app, b).sort_order, 0);
  EXPECT_EQ(fetch_todo(app, a).sort_order, 1);
  EXPECT_EQ(fetch_todo(app, c).sort_order, 2);
  // The whole reorder writes one log row, filed under the first id in the list, with all the ids
  // in its payload in their new order.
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
  expect_refused(get_todo(app, id), CoreError::not_found("todo", id.str()));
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
  // Completing goes through set_todo_status because creation leaves the completion time empty. It
  // must also come before the updates below, as it writes its own times and would overwrite the
  // fixed ones.
  for (const TodoId& id : {early, late, tie}) ASSERT_TRUE(set_todo_status(app, id, TodoStatus::Completed, "").ok());
  // Fixed stamps: newest completion first, ties by the latest change.
  ASSERT_TRUE(app.db->exec("UPDATE todos SET completed_at = 10, updated_at = 10 WHERE id = '" + early.str() + "'").ok());
  ASSERT_TRUE(app.db->exec("UPDATE todos SET completed_at = 30, updated_at = 30 WHERE id = '" + late.str() + "'").ok());
  // "done late" leads with 30. "done tie" and "done early" share 10, so their change times, 40 and
  // 10, put the tie first.
  ASSERT_TRUE(app.db->exec("UPDATE todos SET completed_at = 10, updated_at = 40 WHERE id = '" + tie.str() + "'").ok());
  // Puts second at 0 and first at 1. The others were given 2 to 5 when they were created, which is
  // the manual order expected below.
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
    EXPECT_EQ(todo_titles(list_todos(app, c.statuses, c.idea)), c.titles);
  }

  struct Refusal {
    const char* label;
    std::vector<TodoStatus> statuses;
    std::optional<std::string> idea;
    Error error;
  };
  const std::vector<Refusal> refusals = {
      {"three statuses", {S::Open, S::Completed, S::Deleted}, std::nullopt,
       CoreError::validation("statuses", "todo list supports at most two statuses")},
      {"malformed idea id, even with no status", {}, "nope", plain("invalid IdeaId: must start with 'idea_'")},
  };
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.label);
    expect_refused(list_todos(app, r.statuses, r.idea), r.error);
  }
}

}  // namespace
}  // namespace lumeno::core
