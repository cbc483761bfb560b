#include "desktop/commands/todo_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/command_harness.h"

namespace lumeno::desktop {
namespace {

using core::Json;
using core::TodoStatus;
using testing::kInternalError;
using testing::payload;

class TodoCommandsTest : public ::testing::Test {
 protected:
  // Gives an empty string when the answer is not a string. Nothing is asserted here, so a failed
  // add shows up only in the caller's later expectations.
  std::string add(const std::string& title, const std::string& status = "open") {
    Json id = host_.value("todo_add", {{"title", title}, {"status", status}});
    return id.is_string() ? id.get<std::string>() : "";
  }

  // Keeps the order of the answer, so comparing the result checks sorting as well as filtering.
  std::vector<std::string> listed_titles(Json args) {
    std::vector<std::string> titles;
    for (const Json& todo : host_.value("todo_list", std::move(args))) titles.push_back(todo["title"]);
    return titles;
  }

  // GoogleTest builds a new fixture object for every test, so this lives for one test. The helpers
  // and the test body share it, which is why rows made by add() are visible to direct calls.
  testing::CommandHarness host_;
};

TEST(TodoStatusFilter, statuses_win_over_status_and_the_first_bad_text_fails) {
  using Statuses = std::vector<std::string>;
  using Filter = std::optional<std::vector<TodoStatus>>;
  struct Case {
    const char* label;
    std::optional<std::string> status;
    std::optional<Statuses> statuses;
    // There are two layers. An empty outer optional means refusal, Filter() means accepted with no
    // filter given, and an empty vector inside is a filter that names no status at all.
    std::optional<Filter> filter;  // none: refused
  };
  const std::vector<Case> cases = {
      {"neither", std::nullopt, std::nullopt, Filter()},
      {"status alone", "completed", std::nullopt, Filter({TodoStatus::Completed})},
      {"statuses, status ignored", "bogus", Statuses{"open", "open"}, Filter({TodoStatus::Open, TodoStatus::Open})},
      {"empty statuses is a filter", "open", Statuses{}, Filter(std::vector<TodoStatus>{})},
      {"three pass here", std::nullopt, Statuses{"open", "completed", "deleted"},
       Filter({TodoStatus::Open, TodoStatus::Completed, TodoStatus::Deleted})},
      {"a bad element", std::nullopt, Statuses{"open", "Open"}, std::nullopt},
      {"a bad status", " open", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto filter = todo_status_filter(c.status, c.statuses);
    // Must stay an ASSERT: it ends the test on a mismatch, so the branches below read a filter or
    // an error that is really there.
    ASSERT_EQ(filter.ok(), c.filter.has_value()) << (filter.ok() ? "" : filter.error().text());
    if (filter.ok()) {
      EXPECT_EQ(*filter, *c.filter);
    } else {
      EXPECT_FALSE(filter.error().is_core());
    }
  }
}

TEST_F(TodoCommandsTest, add_get_and_list_answer_their_records) {
  EXPECT_EQ(host_.value("todo_list"), Json::array());
  // Arguments use camel case (dueAt), while the records read back below use snake case (due_at).
  Json id = host_.value("todo_add", {{"title", "Write"}, {"description", "d"}, {"status", "open"}, {"dueAt", 42}});
  ASSERT_TRUE(id.is_string());
  EXPECT_TRUE(id.get<std::string>().starts_with("todo_"));

  Json todo = host_.value("todo_get", {{"id", id}});
  EXPECT_EQ(todo["title"], "Write");
  EXPECT_EQ(todo["description"], "d");
  EXPECT_EQ(todo["due_at"], 42);
  EXPECT_EQ(todo["status"], "open");
  EXPECT_EQ(todo["completed_at"], nullptr);
  EXPECT_FALSE(todo.contains("priority"));
  // Pins the number of keys, so a field added to or dropped from the full record fails here even
  // if no line above names it.
  EXPECT_EQ(todo.size(), 12u);

  Json listed = host_.value("todo_list", {{"status", nullptr}, {"statuses", nullptr}, {"idea", nullptr}});
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].size(), 7u);
  EXPECT_EQ(listed[0]["id"], id);
  EXPECT_EQ(listed[0]["due_at"], 42);
}

TEST_F(TodoCommandsTest, list_filters) {
  std::string first = add("first");
  std::string second = add("second");
  host_.value("todo_status", {{"id", first}, {"status", "completed"}, {"reason", ""}});
  host_.value("todo_status", {{"id", second}, {"status", "completed"}, {"reason", ""}});

  struct Case {
    const char* label;
    Json args;
    std::vector<std::string> titles;
  };
  // The bad status "nope" yields an empty list and not a refusal, which shows it is skipped when
  // statuses is given. A well-formed idea id that matches nothing also gives an empty list,
  // whereas the malformed "folder_1" is refused further down.
  const std::vector<Case> listed = {
      {"empty statuses, status beside it", {{"statuses", Json::array()}, {"status", "open"}}, {}},
      {"completed: latest completion first", {{"statuses", {"completed"}}}, {"second", "first"}},
      {"statuses win over a bad status", {{"statuses", {"open"}}, {"status", "nope"}}, {}},
      {"an idea that does not exist", {{"idea", "idea_missing"}}, {}},
      {"no filter", Json::object(), {"first", "second"}},
  };
  for (const Case& c : listed) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(listed_titles(c.args), c.titles);
  }

  struct Refused {
    const char* label;
    Json args;
    std::string rejection;
  };
  // The limit of two counts elements, not distinct values: open, completed, open is three. Parsing
  // comes before counting, so three elements with "nope" among them give the parse failure.
  const std::vector<Refused> refused = {
      {"three statuses", {{"statuses", {"open", "completed", "open"}}},
       payload("todo list supports at most two statuses", "validation_error")},
      {"a bad second element comes first", {{"statuses", {"open", "nope", "completed"}}}, kInternalError},
      {"a bad status", {{"status", "Open"}}, kInternalError},
      {"a malformed idea", {{"idea", "folder_1"}}, kInternalError},
  };
  for (const Refused& c : refused) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(host_.rejection("todo_list", c.args), c.rejection);
  }
  // A value of the wrong JSON type is reported with the argument and command names, unlike a bad
  // status text.
  EXPECT_EQ(host_.rejection("todo_list", {{"statuses", "open"}}),
            "invalid args `statuses` for command `todo_list`: invalid type: string \"open\", expected a sequence");
}

TEST_F(TodoCommandsTest, add_parses_its_status_before_waiting_for_the_lock) {
  AppGuard held = host_.hold();
  EXPECT_EQ(host_.rejection("todo_add", {{"title", "t"}, {"status", "Completed"}}), kInternalError);
  EXPECT_EQ(host_.state().app->waiter_count(), 0u);
}

TEST_F(TodoCommandsTest, add_keys_and_refusals) {
  struct Case {
    const char* label;
    Json args;
    std::string rejection;
  };
  // The description is one character over the limit of 2000. The idea "x" is malformed and fails
  // in parsing, while "idea_missing" has a valid form and fails only in the lookup, so the two
  // answers differ.
  const std::vector<Case> cases = {
      {"no status", {{"title", "t"}},
       "invalid args `status` for command `todo_add`: command todo_add missing required key status"},
      {"a fractional due time", {{"title", "t"}, {"status", "open"}, {"dueAt", 1.5}},
       "invalid args `dueAt` for command `todo_add`: invalid type: floating point `1.5`, expected i64"},
      {"blank title", {{"title", "  "}, {"status", "open"}}, payload("title cannot be empty", "validation_error")},
      {"long description", {{"title", "t"}, {"status", "open"}, {"description", std::string(2001, 'd')}},
       payload("description exceeds 2000 characters", "validation_error")},
      {"malformed idea", {{"title", "t"}, {"status", "open"}, {"idea", "x"}}, kInternalError},
      {"missing idea", {{"title", "t"}, {"status", "open"}, {"idea", "idea_missing"}},
       payload("idea not found: idea_missing", "not_found")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(host_.rejection("todo_add", c.args), c.rejection);
  }
  // No refused add may leave a row behind; the sort_order check below also counts on starting from
  // an empty table.
  EXPECT_EQ(host_.count("SELECT COUNT(*) FROM todos"), 0);

  add("open one");
  std::string done = add("born completed", "completed");
  Json todo = host_.value("todo_get", {{"id", done}});
  EXPECT_EQ(todo["status"], "completed");
  EXPECT_EQ(todo["completed_at"], nullptr);
  EXPECT_EQ(todo["sort_order"], 1);
}

TEST_F(TodoCommandsTest, edit_status_delete_and_reorder) {
  std::string id = add("edit me");
  host_.value("todo_edit", {{"id", id}, {"description", "kept"}, {"dueAt", 7}});
  EXPECT_EQ(host_.rejection("todo_edit", {{"id", id}}),
            payload("todo edit requires at least one field", "validation_error"));
  // A null description means "not given" and does not clear the field, so "kept" survives, as does
  // the due time that is left out.
  Json edited = host_.value("todo_edit", {{"id", id}, {"title", "edited"}, {"description", nullptr}});
  EXPECT_EQ(edited["title"], "edited");
  EXPECT_EQ(edited["description"], "kept");
  EXPECT_EQ(edited["due_at"], 7);
  EXPECT_EQ(edited["linked_idea_id"], nullptr);

  EXPECT_EQ(host_.value("todo_status", {{"id", id}, {"status", "completed"}, {"reason", ""}}), nullptr);
  EXPECT_EQ(host_.value("todo_status", {{"id", id}, {"status", "completed"}, {"reason", "again"}}), nullptr);
  EXPECT_EQ(host_.count("SELECT COUNT(*) FROM decision_records WHERE entity_id = '" + id + "'"), 2);
  std::string open = add("open");

  struct Case {
    const char* label;
    const char* command;
    Json args;
    std::string rejection;
  };
  const std::vector<Case> cases = {
      {"open to deleted", "todo_status", {{"id", open}, {"status", "deleted"}, {"reason", ""}},
       payload("invalid status transition: open -> deleted", "invalid_state_transition")},
      {"a bad status", "todo_status", {{"id", open}, {"status", "done"}, {"reason", ""}}, kInternalError},
      {"the id is parsed first", "todo_status", {{"id", "x"}, {"status", "open"}, {"reason", ""}}, kInternalError},
      {"no reason", "todo_status", {{"id", open}, {"status", "open"}},
       "invalid args `reason` for command `todo_status`: command todo_status missing required key reason"},
      {"malformed get", "todo_get", {{"id", "event_1"}}, kInternalError},
      {"missing get", "todo_get", {{"id", "todo_missing"}}, payload("todo not found: todo_missing", "not_found")},
      {"missing edit", "todo_edit", {{"id", "todo_missing"}, {"title", "t"}},
       payload("todo not found: todo_missing", "not_found")},
      {"delete without reason", "todo_delete", {{"id", open}},
       "invalid args `reason` for command `todo_delete`: command todo_delete missing required key reason"},
      {"malformed delete", "todo_delete", {{"id", "idea_1"}, {"reason", ""}}, kInternalError},
      {"reorder of nothing", "todo_reorder", {{"ids", Json::array()}},
       payload("requires at least one todo id", "validation_error")},
      {"reorder twice the same", "todo_reorder", {{"ids", {"todo_a", "todo_a"}}},
       payload("todo reorder contains duplicate id", "validation_error")},
      {"reorder a completed todo", "todo_reorder", {{"ids", {open, id}}},
       payload("todo reorder only accepts open todos", "validation_error")},
      {"reorder a malformed second id", "todo_reorder", {{"ids", {open, "idea_x"}}}, kInternalError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(host_.rejection(c.command, c.args), c.rejection);
  }

  std::string other = add("other");
  EXPECT_EQ(host_.value("todo_reorder", {{"ids", {other, open}}}), nullptr);
  EXPECT_EQ(listed_titles({{"statuses", {"open"}}}), (std::vector<std::string>{"other", "open"}));
  // Deleting an id that does not exist succeeds with null, whereas get and edit answer not_found
  // for it.
  EXPECT_EQ(host_.value("todo_delete", {{"id", "todo_missing"}, {"reason", "r"}}), nullptr);
  EXPECT_EQ(host_.value("todo_delete", {{"id", other}, {"reason", "r"}}), nullptr);
  EXPECT_EQ(host_.rejection("todo_get", {{"id", other}}), payload("todo not found: " + other, "not_found"));
}

TEST(TodoCommandsGate, delete_needs_write_full) {
  testing::CommandHarness host(core::Role::WriteSafe);
  Json id = host.value("todo_add", {{"title", "t"}, {"status", "open"}});
  EXPECT_EQ(host.rejection("todo_delete", {{"id", id}, {"reason", ""}}), kInternalError);
  EXPECT_EQ(host.count("SELECT COUNT(*) FROM todos"), 1);

  testing::CommandHarness reader(core::Role::ReadOnly);
  EXPECT_EQ(reader.rejection("todo_add", {{"title", "t"}, {"status", "bogus"}}), kInternalError);
  // ReadOnly may still list, and the empty answer shows that the refused add stored nothing.
  EXPECT_EQ(reader.value("todo_list"), Json::array());
}

}  // namespace
}  // namespace lumeno::desktop
