/*
 * Drives the idea commands by name with JSON arguments and checks their answers, their refusals
 * and what stays in the database. Each test builds its own CommandHarness, which starts without
 * ideas, and reads its results back through further commands or a row count. Refusals take three
 * forms: an "invalid args" text for arguments of the wrong shape, a payload with message and kind
 * for broken domain rules, and kInternalError for malformed ids, bad queries or a role that may
 * not write. Where a test needs rows or values set directly, it goes through h.hold() to core or
 * SQL, and that guard is gone before the next command runs.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "core/calendar.h"
#include "core/idea_operations.h"
#include "core/todo.h"
#include "support/command_harness.h"

namespace lumeno::desktop {
namespace {

using core::Json;
using testing::expect_refusals;
using testing::Refusal;
using testing::CommandHarness;
using testing::kInternalError;
using testing::payload;

// An idea in `state` (and `folder`) whose body is "about TITLE": the searches below find it by
// that word.
std::string add_idea_about(CommandHarness& h, const std::string& title, const std::string& state = "inbox",
                           const std::optional<std::string>& folder = std::nullopt) {
  return testing::add_idea(h, title, {.body = "about " + title, .state = state, .folder = folder});
}

// Keeps the order of the answer, so comparing the result checks the order of the ideas as well as
// which ones came.
std::vector<std::string> titles(const Json& summaries) {
  std::vector<std::string> out;
  for (const Json& s : summaries) out.push_back(s["title"].get<std::string>());
  return out;
}

std::vector<std::string> list_titles(CommandHarness& h, Json args) { return titles(h.value("idea_list", args)); }

TEST(IdeaCommands, add_creates_a_desktop_idea_as_sent) {
  CommandHarness h;
  // The outer blanks must survive: a title made of blanks alone is refused, but one with other
  // characters is stored untrimmed. A null folderId means unfiled, the same as leaving the key
  // out.
  Json id = h.value("idea_add", {{"title", "  spaced title  "}, {"body", "a body"}, {"folderId", nullptr}});
  ASSERT_TRUE(id.is_string());
  // regex_match has to cover the whole text, so a longer id or one with capital hex digits fails.
  EXPECT_TRUE(std::regex_match(id.get<std::string>(), std::regex("idea_[0-9a-f]{32}"))) << id;
  Json idea = h.value("idea_get", {{"id", id}});
  EXPECT_EQ(idea["title"], "  spaced title  ");
  EXPECT_EQ(idea["body"], "a body");
  EXPECT_EQ(idea["source"], "desktop");
  EXPECT_EQ(idea["workflow_state_id"], "wfstate_inbox");
  EXPECT_TRUE(idea["folder_id"].is_null());

  std::string folder = h.value("idea_folder_create", {{"name", "Garden"}})["id"];
  // A state named in the arguments takes the place of the default entry state, which gave the
  // inbox above.
  Json filed = h.value("idea_add", {{"title", "filed"}, {"body", ""}, {"folderId", folder},
                                    {"workflowStateId", "wfstate_active"}});
  idea = h.value("idea_get", {{"id", filed}});
  EXPECT_EQ(idea["folder_id"], folder);
  EXPECT_EQ(idea["workflow_state_id"], "wfstate_active");
}

// The entry state and the state references are read afresh by every add: a statement kept
// between calls must never stand for a remembered answer.
TEST(IdeaCommands, add_sees_every_workflow_edit_made_before_it) {
  CommandHarness h;
  // Adds an idea and answers the id of the state it landed in, read back through idea_get. If the
  // add answers no string, that answer itself is returned, so the comparison fails and shows it.
  // The arguments come by value, so title and body are added to a copy.
  auto added_to = [&h](Json args) -> Json {
    args["title"] = "t";
    args["body"] = "";
    Json id = h.value("idea_add", args);
    return id.is_string() ? h.value("idea_get", {{"id", id}})["workflow_state_id"] : id;
  };
  // Sends the complete state each time. The id in `first` stays the same throughout the test, so
  // the later saves change that one state rather than adding more.
  auto save = [&h](Json state) { return h.call("workflow_state_save", {{"workflowState", state}}); };
  EXPECT_EQ(added_to(Json::object()), "wfstate_inbox");

  // A new first state in workflow order that carries the entry role takes the new ideas.
  Json first = {{"id", "wfstate_0123456789ab"},
                {"slug", "first"},
                {"name", "First"},
                {"color", "#112233"},
                {"x", 0},
                {"y", 0},
                {"width", 100},
                {"height", 100},
                {"role_flags", Json::array({"entry", "map_visible"})},
                {"sort_order", -1}};
  ASSERT_TRUE(save(first).ok);
  EXPECT_EQ(added_to(Json::object()), "wfstate_0123456789ab");
  // A state can be named by slug as well as by id; the idea stores the id in both cases.
  EXPECT_EQ(added_to({{"workflowStateId", "first"}}), "wfstate_0123456789ab");

  // Renamed: the old slug is unknown at once, the new one found.
  first["slug"] = "renamed";
  first["name"] = "Renamed";
  ASSERT_TRUE(save(first).ok);
  EXPECT_EQ(h.rejection("idea_add", {{"title", "t"}, {"body", ""}, {"workflowStateId", "first"}}),
            payload("unknown state: first", "validation_error"));
  // The rename changed the slug but not the id, so ideas already in this state keep a valid
  // reference.
  EXPECT_EQ(added_to({{"workflowStateId", "renamed"}}), "wfstate_0123456789ab");

  // No longer on the map: refused as an entry state; without the entry role: the inbox again.
  first["role_flags"] = Json::array({"entry"});
  ASSERT_TRUE(save(first).ok);
  // The state still has the entry role and is therefore still the one chosen. The add is refused
  // at that point and does not fall back to the inbox.
  EXPECT_EQ(h.rejection("idea_add", {{"title", "t"}, {"body", ""}}),
            payload("initial state must be map-visible", "validation_error"));
  first["role_flags"] = Json::array({"map_visible"});
  ASSERT_TRUE(save(first).ok);
  EXPECT_EQ(added_to(Json::object()), "wfstate_inbox");
}

// A listing that fails on a damaged row leaves its statement half-read; the next listing must
// start from the first row again.
TEST(IdeaCommands, a_listing_after_one_that_failed_midway_starts_from_the_first_row) {
  CommandHarness h;
  for (const char* title : {"one", "two", "three"}) add_idea_about(h, title);
  // Overwrites the title of the middle idea. The three ideas have sort_order 0, 1 and 2, so a
  // listing has already read "one" when it fails on the second row. The argument is pasted in as
  // an SQL expression, which lets it be a blob literal or a quoted text.
  auto damage = [&h](const char* title_sql) {
    auto done = core::exec_sql(h.hold().app().db->conn(),
                               std::string("UPDATE ideas SET title = ") + title_sql + " WHERE sort_order = 1");
    ASSERT_TRUE(done.ok()) << done.error().text();
  };
  damage("X'ff'");  // a blob where a text belongs
  EXPECT_EQ(h.rejection("idea_list"), kInternalError);
  // Every body contains "about", so the damaged idea is among the hits and the search fails
  // partway too.
  EXPECT_EQ(h.rejection("idea_search", {{"query", "about"}, {"limit", 10}}), kInternalError);
  // With the title readable again, only a position left over from the failed runs could cut the
  // next listings short, for instance to "three" alone.
  damage("'two'");
  EXPECT_EQ(list_titles(h, Json::object()), (std::vector<std::string>{"one", "two", "three"}));
  EXPECT_EQ(titles(h.value("idea_search", {{"query", "about"}, {"limit", 10}})),
            (std::vector<std::string>{"one", "two", "three"}));
}

TEST(IdeaCommands, add_refusals_leave_no_idea) {
  CommandHarness h;
  const std::string prefix = "invalid args `title` for command `idea_add`: ";
  struct Case {
    const char* label;
    Json args;
    std::string error;
  };
  // The rows separate where a refusal is decided. A key that is absent or null is an argument
  // error naming the key. An empty folder or "none" is no folder id and gives the internal error;
  // "none" has a meaning only as a filter in idea_list. A well-formed but unknown folder is
  // not_found. The long texts are one character over their limits, 201 against 200 and 10001
  // against 10000. "archived" is a known state that is not on the map, so its message differs from
  // that for "nope".
  const std::vector<Case> cases = {
      {"missing title", {{"body", ""}}, prefix + "command idea_add missing required key title"},
      {"null title", {{"title", nullptr}, {"body", ""}}, prefix + "invalid type: null, expected a string"},
      {"null body", {{"title", "t"}, {"body", nullptr}},
       "invalid args `body` for command `idea_add`: invalid type: null, expected a string"},
      {"empty folder id", {{"title", "t"}, {"body", ""}, {"folderId", ""}}, kInternalError},
      {"folder none", {{"title", "t"}, {"body", ""}, {"folderId", "none"}}, kInternalError},
      {"unknown folder", {{"title", "t"}, {"body", ""}, {"folderId", "idea_folder_nope"}},
       payload("idea_folder not found: idea_folder_nope", "not_found")},
      {"blank title", {{"title", " \t "}, {"body", ""}}, payload("title cannot be empty", "validation_error")},
      {"long title", {{"title", std::string(201, 'x')}, {"body", ""}},
       payload("title exceeds 200 characters", "validation_error")},
      {"long body", {{"title", "t"}, {"body", std::string(10001, 'x')}},
       payload("body exceeds 10000 characters", "validation_error")},
      {"unknown state", {{"title", "t"}, {"body", ""}, {"workflowStateId", "nope"}},
       payload("unknown state: nope", "validation_error")},
      {"hidden state", {{"title", "t"}, {"body", ""}, {"workflowStateId", "archived"}},
       payload("initial state must be map-visible", "validation_error")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(h.rejection("idea_add", c.args), c.error);
  }
  // Counts rows directly because idea_list leaves out trashed ideas. One count after the loop is
  // enough, as a row left by any case would still be there.
  EXPECT_EQ(h.count("SELECT COUNT(*) FROM ideas"), 0);
}

TEST(IdeaCommands, list_filters_by_state_and_folder) {
  CommandHarness h;
  std::string folder = h.value("idea_folder_create", {{"name", "Garden"}})["id"];
  add_idea_about(h, "a");
  add_idea_about(h, "b", "active");
  add_idea_about(h, "c", "paused");
  add_idea_about(h, "d", "inbox", folder);
  // This idea ends up in the deleted state, so it should appear only in the case that names that
  // state.
  std::string trashed = add_idea_about(h, "e");
  h.value("idea_delete", {{"id", trashed}, {"reason", "gone"}});

  struct Case {
    const char* label;
    Json args;
    std::vector<std::string> titles;
  };
  // Results follow list order, not the order of the states: "deleted,paused" gives "c" before "e".
  // Without a state filter the trash is left out. " , ,", however, is a filter that holds no
  // pieces, so it matches nothing instead of everything.
  const std::vector<Case> cases = {
      {"no keys", Json::object(), {"a", "b", "c", "d"}},
      {"null keys", {{"workflowStateId", nullptr}, {"folderId", nullptr}, {"sort", nullptr}}, {"a", "b", "c", "d"}},
      {"two slugs", {{"workflowStateId", "inbox, active"}}, {"a", "b", "d"}},
      {"one slug", {{"workflowStateId", "inbox"}}, {"a", "d"}},
      {"one id", {{"workflowStateId", "wfstate_paused"}}, {"c"}},
      {"the trash listed", {{"workflowStateId", "deleted,paused"}}, {"c", "e"}},
      {"commas and blanks only", {{"workflowStateId", " , ,"}}, {}},
      {"unfiled", {{"folderId", "none"}}, {"a", "b", "c"}},
      {"one folder", {{"folderId", folder}}, {"d"}},
      {"state and folder", {{"workflowStateId", "active,inbox"}, {"folderId", "none"}}, {"a", "b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(list_titles(h, c.args), c.titles);
  }

  // Splitting and trimming happen only when the text has a comma. " inbox" has none and is looked
  // up whole, which is why its message shows two blanks after the colon. The word "none" must
  // match exactly; "None" is read as a folder id and refused as malformed.
  const std::vector<Refusal> refusals = {
      {"leading blank without comma", {{"workflowStateId", " inbox"}}, payload("unknown state:  inbox", "validation_error")},
      {"empty reference", {{"workflowStateId", ""}}, payload("unknown state: ", "validation_error")},
      {"unknown in a list", {{"workflowStateId", "inbox,nope"}}, payload("unknown state: nope", "validation_error")},
      {"capitalised none", {{"folderId", "None"}}, kInternalError},
      {"empty folder", {{"folderId", ""}}, kInternalError},
      {"idea id as folder", {{"folderId", "idea_1"}}, kInternalError},
      {"number for a text", {{"sort", 1}},
       "invalid args `sort` for command `idea_list`: invalid type: integer `1`, expected a string"},
  };
  expect_refusals(h, "idea_list", refusals);
}

TEST(IdeaCommands, list_answers_summaries_with_sorted_keys) {
  CommandHarness h;
  std::string id = add_idea_about(h, "only");
  Json list = h.value("idea_list");
  ASSERT_EQ(list.size(), 1u);
  // The whole text is matched instead of single fields, so an extra key such as the body, or a
  // different key order, fails the test. The id can go into the pattern unescaped because it
  // consists of "idea_" and hex digits.
  std::string text = core::compact_json(list[0]);
  EXPECT_TRUE(std::regex_match(text, std::regex(R"(\{"created_at":\d+,"folder_id":null,"id":")" + id +
                                                R"(","sort_order":0,"title":"only","updated_at":\d+,)"
                                                R"("workflow_state_id":"wfstate_inbox"\})")))
      << text;
}

TEST(IdeaCommands, list_archive_order_needs_the_exact_word) {
  CommandHarness h;
  std::string a = add_idea_about(h, "a");
  std::string b = add_idea_about(h, "b");
  std::string c = add_idea_about(h, "c");
  {
    // The guard lives in this block alone, so it is released before the listings below run their
    // commands.
    AppGuard guard = h.hold();
    auto& db = *guard.app().db;
    auto set = [&](const std::string& id, const char* updated, const char* archived) {
      // The times are pasted in as SQL text, so "NULL" becomes a real null and not a string.
      std::string sql = std::string("UPDATE ideas SET updated_at = ") + updated + ", archived_at = " + archived +
                        " WHERE id = '" + id + "'";
      // ASSERT_EQ returns from the function it stands in, which has to return void; here that is
      // the lambda and not the test.
      ASSERT_EQ(sqlite3_exec(db.conn(), sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    };
    set(a, "1000", "NULL");
    set(b, "500", "3000");
    set(c, "2000", "NULL");
  }
  struct Case {
    Json sort;
    std::vector<std::string> titles;
  };
  // In archive order "b" leads by its archive time of 3000, although its update time of 500 is the
  // lowest. "c" and "a" have no archive time and follow by update time, 2000 before 1000. Any
  // other word here, even one differing only in case or by a trailing blank, is accepted and gives
  // the normal list order.
  const std::vector<Case> cases = {
      {"archived_desc", {"b", "c", "a"}},
      {"ARCHIVED_DESC", {"a", "b", "c"}},
      {"archived_desc ", {"a", "b", "c"}},
      {"", {"a", "b", "c"}},
      {nullptr, {"a", "b", "c"}},
  };
  for (const Case& c : cases) {
    // The trace prints the value as JSON, so the quotes reveal a trailing blank and null differs
    // from an empty text.
    SCOPED_TRACE(core::compact_json(c.sort));
    EXPECT_EQ(list_titles(h, {{"sort", c.sort}}), c.titles);
  }
}

TEST(IdeaCommands, search_clamps_the_limit_and_refuses_bad_queries) {
  CommandHarness h;
  add_idea_about(h, "apple pie");
  add_idea_about(h, "apple tart", "active");
  add_idea_about(h, "apple juice");
  add_idea_about(h, "banana");
  struct Case {
    const char* label;
    Json args;
    size_t hits;
  };
  // A limit outside the accepted range is adjusted, not refused: 0 still gives one hit. 1000 gives
  // three because only three ideas match, so this row shows that a large limit is accepted but not
  // where the cap lies.
  const std::vector<Case> cases = {
      {"limit 0 gives one", {{"query", "apple"}, {"limit", 0}}, 1},
      {"limit 2", {{"query", "apple"}, {"limit", 2}}, 2},
      {"limit above the cap", {{"query", "apple"}, {"limit", 1000}}, 3},
      {"one state", {{"query", "apple"}, {"limit", 10}, {"workflowStateId", "active"}}, 1},
      {"query trimmed", {{"query", "  banana "}, {"limit", 10}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(h.value("idea_search", c.args).size(), c.hits);
  }
  // The hits come in the order the ideas were added, and the one in the active state keeps its
  // place among those in the inbox.
  EXPECT_EQ(titles(h.value("idea_search", {{"query", "apple"}, {"limit", 10}})),
            (std::vector<std::string>{"apple pie", "apple tart", "apple juice"}));

  const std::string limit = "invalid args `limit` for command `idea_search`: ";
  // The limit must be a JSON integer that fits in 32 unsigned bits. 20.0 is refused for its type
  // although its value is whole, and 4294967296 is 2^32, one above the largest allowed value.
  // These are argument errors, unlike the internal error for a blank query or one of 201
  // characters.
  const std::vector<Refusal> refusals = {
      {"blank query", {{"query", "   "}, {"limit", 5}}, kInternalError},
      {"long query", {{"query", std::string(201, 'q')}, {"limit", 5}}, kInternalError},
      {"unknown state", {{"query", "apple"}, {"limit", 5}, {"workflowStateId", "nope"}},
       payload("unknown state: nope", "validation_error")},
      {"no limit", {{"query", "apple"}}, limit + "command idea_search missing required key limit"},
      {"null limit", {{"query", "apple"}, {"limit", nullptr}}, limit + "invalid type: null, expected u32"},
      {"fraction", {{"query", "apple"}, {"limit", 20.0}}, limit + "invalid type: floating point `20.0`, expected u32"},
      {"negative", {{"query", "apple"}, {"limit", -1}}, limit + "invalid value: integer `-1`, expected u32"},
      {"too large", {{"query", "apple"}, {"limit", 4294967296LL}},
       limit + "invalid value: integer `4294967296`, expected u32"},
  };
  expect_refusals(h, "idea_search", refusals);
}

// A "\u0000" in the page's JSON reaches the search whole and separates pieces there as a blank
// does: it neither finds everything nor fails as an internal error.
TEST(IdeaCommands, search_takes_an_escaped_nul_as_a_separator) {
  CommandHarness h;
  add_idea_about(h, "東京の天気");
  add_idea_about(h, "garden party");
  struct Case {
    const char* args;
    std::vector<std::string> titles;
  };
  const std::vector<Case> cases = {
      {R"({"query":"天気\u0000xyz","limit":10})", {}},
      {R"({"query":"天気\u0000東京","limit":10})", {"東京の天気"}},
      {R"({"query":"garden\u0000party","limit":10})", {"garden party"}},
      {R"({"query":"\u0000party\u0000","limit":10})", {"garden party"}},
      {R"({"query":"garden\u0000xyz","limit":10})", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    CommandResult r = h.call_text("idea_search", c.args);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(titles(r.json()), c.titles);
  }
  // A lone NUL leaves no piece to search for, so it is refused just as a query of blanks is.
  CommandResult blank = h.call_text("idea_search", R"({"query":"\u0000","limit":10})");
  EXPECT_FALSE(blank.ok);
  EXPECT_EQ(blank.error, kInternalError);
}

TEST(IdeaCommands, get_answers_one_flat_object_with_decisions_todos_and_events) {
  CommandHarness h;
  std::string id = add_idea_about(h, "linked");
  std::string lonely = add_idea_about(h, "lonely");
  h.value("decision_add", {{"entityType", "idea"}, {"entityId", id}, {"kind", "select"}, {"summary", "picked"},
                           {"rationale", "best"}});
  {
    AppGuard guard = h.hold();
    auto todo = core::create_todo(guard.app(), "water it", std::nullopt, core::TodoStatus::Open, std::nullopt, id);
    ASSERT_TRUE(todo.ok()) << todo.error().text();
    core::NewCalendarEvent event;
    event.title = "planting day";
    event.start_at = 1700000000000;
    event.linked_idea_id = id;
    auto made = core::create_calendar_event(guard.app(), event);
    ASSERT_TRUE(made.ok()) << made.error().text();
  }
  Json idea = h.value("idea_get", {{"id", id}});
  // Comparing the full list of keys means that a field added to or dropped from the answer has to
  // be changed here too. The linked lists stand beside the idea's own fields, not in a nested
  // object.
  std::vector<std::string> keys;
  for (const auto& [key, value] : idea.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"archived_at", "body", "created_at", "decisions", "deleted_at",
                                            "folder_id", "id", "linked_events", "linked_todos", "priority",
                                            "sort_order", "source", "title", "updated_at", "workflow_state_id"}));
  ASSERT_EQ(idea["decisions"].size(), 1u);
  // The command takes this value as "kind", but the answer calls it "decision_type".
  EXPECT_EQ(idea["decisions"][0]["decision_type"], "select");
  EXPECT_EQ(idea["decisions"][0]["rationale"], "best");
  ASSERT_EQ(idea["linked_todos"].size(), 1u);
  EXPECT_EQ(idea["linked_todos"][0]["title"], "water it");
  EXPECT_EQ(idea["linked_todos"][0]["linked_idea_id"], id);
  ASSERT_EQ(idea["linked_events"].size(), 1u);
  EXPECT_EQ(idea["linked_events"][0]["title"], "planting day");

  Json plain = h.value("idea_get", {{"id", lonely}});
  // An idea without links answers empty arrays. A null or an absent key would not compare equal,
  // so callers can loop over these without checking first.
  EXPECT_EQ(plain["decisions"], Json::array());
  EXPECT_EQ(plain["linked_todos"], Json::array());
  EXPECT_EQ(plain["linked_events"], Json::array());

  // Deleting moves the idea to the trash: idea_get still finds it, now with a deletion time and
  // the deleted state.
  h.value("idea_delete", {{"id", lonely}, {"reason", "no"}});
  Json trashed = h.value("idea_get", {{"id", lonely}});
  EXPECT_TRUE(trashed["deleted_at"].is_number());
  EXPECT_EQ(trashed["workflow_state_id"], "wfstate_deleted");

  EXPECT_EQ(h.rejection("idea_get", {{"id", "idea_nope"}}), payload("idea not found: idea_nope", "not_found"));
  // An id with the wrong prefix fails while it is being parsed, before any lookup, so it does not
  // give not_found as "idea_nope" does.
  EXPECT_EQ(h.rejection("idea_get", {{"id", "todo_1"}}), kInternalError);
}

TEST(IdeaCommands, edit_writes_title_and_body_and_keeps_the_rest) {
  CommandHarness h;
  std::string id = add_idea_about(h, "draft");
  {
    AppGuard guard = h.hold();
    // Sets a source and a priority that idea_edit is not given, so an edit that reset them would
    // show up below. The two nullopt arguments leave title and body alone.
    auto set = core::update_idea(guard.app(), core::IdeaId{id}, std::nullopt, std::nullopt, std::string("cli"), 7);
    ASSERT_TRUE(set.ok()) << set.error().text();
  }
  Json edited = h.value("idea_edit", {{"id", id}, {"title", "final"}, {"body", "new body"}});
  EXPECT_EQ(edited["title"], "final");
  EXPECT_EQ(edited["body"], "new body");
  EXPECT_EQ(edited["source"], "cli");
  EXPECT_EQ(edited["priority"], 7);
  // The edit answers the idea's own fields without the decisions that idea_get adds.
  EXPECT_FALSE(edited.contains("decisions"));

  EXPECT_EQ(h.rejection("idea_edit", {{"id", id}, {"title", "  "}, {"body", "x"}}),
            payload("title cannot be empty", "validation_error"));
  EXPECT_EQ(h.rejection("idea_edit", {{"id", "idea_nope"}, {"title", "t"}, {"body", "x"}}),
            payload("idea not found: idea_nope", "not_found"));
  EXPECT_EQ(h.rejection("idea_edit", {{"id", "nope"}, {"title", "t"}, {"body", "x"}}), kInternalError);
  // Both texts are required, so an edit cannot send the title alone and leave the body as it was.
  EXPECT_EQ(h.rejection("idea_edit", {{"id", id}, {"title", "t"}}),
            "invalid args `body` for command `idea_edit`: command idea_edit missing required key body");
  // The refused edits must have written nothing. The one with a blank title carried the body "x",
  // so writing the body before checking the title would be seen here.
  Json kept = h.value("idea_get", {{"id", id}});
  EXPECT_EQ(kept["title"], "final");
  EXPECT_EQ(kept["body"], "new body");
}

TEST(IdeaCommands, reorder_sets_list_positions_or_changes_nothing) {
  CommandHarness h;
  std::string a = add_idea_about(h, "a");
  std::string b = add_idea_about(h, "b");
  std::string c = add_idea_about(h, "c");
  // Each list that is not empty begins with "c", a valid id that stands last. If positions were
  // written while the ids were still being checked, "c" could have moved before the bad entry was
  // reached.
  const std::vector<Refusal> refusals = {
      {"empty list", {{"ids", Json::array()}}, payload("requires at least one idea id", "validation_error")},
      {"second id malformed", {{"ids", Json::array({c, "todo_x"})}}, kInternalError},
      {"unknown idea", {{"ids", Json::array({c, "idea_nope"})}}, payload("idea not found: idea_nope", "not_found")},
      {"number in the list", {{"ids", Json::array({c, 3})}},
       "invalid args `ids` for command `idea_reorder`: invalid type: integer `3`, expected a string"},
  };
  expect_refusals(h, "idea_reorder", refusals, [&] {
    EXPECT_EQ(list_titles(h, Json::object()), (std::vector<std::string>{"a", "b", "c"}));
  });
  EXPECT_TRUE(h.value("idea_reorder", {{"ids", {c, a, b}}}).is_null());
  EXPECT_EQ(list_titles(h, Json::object()), (std::vector<std::string>{"c", "a", "b"}));
  // Positions count from 0 in the order sent: "c" gets 0, "a" gets 1 and "b" gets 2.
  EXPECT_EQ(h.value("idea_get", {{"id", b}})["sort_order"], 2);
}

TEST(IdeaCommands, edits_need_write_safe_and_reads_need_nothing) {
  // Under this role the answers show that permission is checked before the arguments are acted on.
  // With a role that may write, "idea_x" would be not found and the empty list of ids would give a
  // validation error; here both give the internal error.
  CommandHarness h(core::Role::ProposeOnly);
  EXPECT_EQ(h.rejection("idea_add", {{"title", "t"}, {"body", ""}}), kInternalError);
  EXPECT_EQ(h.rejection("idea_edit", {{"id", "idea_x"}, {"title", "t"}, {"body", ""}}), kInternalError);
  EXPECT_EQ(h.rejection("idea_reorder", {{"ids", Json::array()}}), kInternalError);
  // Reading is allowed, so the empty database answers an empty array and not a refusal.
  EXPECT_EQ(h.value("idea_list"), Json::array());
  EXPECT_EQ(h.count("SELECT COUNT(*) FROM ideas"), 0);
}

}  // namespace
}  // namespace lumeno::desktop
