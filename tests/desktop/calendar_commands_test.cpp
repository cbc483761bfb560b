/*
 * Sends calendar commands through a CommandHarness and compares the JSON answers, the rejections
 * and the stored rows. Arguments use camelCase keys such as startAt, while the records that come
 * back use snake_case such as start_at. Tests on the fixture share its add helper and harness; the
 * last test builds its own harness to run under a narrower role. Within a test the order of calls
 * matters, since later checks count or reuse what earlier commands stored.
 */
#include "desktop/commands/calendar_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/command_harness.h"

namespace lumeno::desktop {
namespace {

using core::Json;
using testing::add_idea;
using testing::kInternalError;
using testing::payload;

// Holds just the three keys the tests always send when adding; optional ones are left out so that
// a test can see their defaults or add its own.
Json event_args(const std::string& title, int64_t start) {
  return {{"title", title}, {"startAt", start}, {"allDay", false}};
}

class CalendarCommandsTest : public ::testing::Test {
 protected:
  // Gives the new event's id, or an empty string if the answer is no string, so a caller can test
  // success with empty().
  std::string add(Json args) {
    Json id = host_.value("calendar_add", std::move(args));
    return id.is_string() ? id.get<std::string>() : "";
  }

  // GoogleTest builds a new fixture object for each test, so events and log rows don't carry over
  // from one test to the next.
  testing::CommandHarness host_;
};

TEST_F(CalendarCommandsTest, add_get_and_list_answer_their_records) {
  EXPECT_EQ(host_.value("calendar_list"), Json::array());
  std::string early = add(event_args("early", 100));
  std::string first = add(event_args("same start, older", 200));
  std::string second = add(event_args("same start, newer", 200));
  // A later change makes the first of the two the most recently changed.
  host_.value("calendar_edit", {{"id", first}, {"description", "touched"}});

  Json listed = host_.value("calendar_list");
  std::vector<std::string> order;
  for (const Json& event : listed) order.push_back(event["id"]);
  // Start times are 100, 200 and 200. The earliest leads, and the tie goes to the event edited
  // last, not to the one added last.
  EXPECT_EQ(order, (std::vector<std::string>{early, first, second}));
  EXPECT_EQ(listed[0].size(), 6u);
  EXPECT_EQ(listed[0]["emoji"], "\u2B50");

  Json event = host_.value("calendar_get", {{"id", early}});
  // Count before reading by key: operator[] on a non-const Json inserts a null for an absent key,
  // which would change the size and let the end_at check below pass without the field.
  EXPECT_EQ(event.size(), 13u);
  EXPECT_FALSE(event.contains("status"));
  EXPECT_EQ(event["emoji"], "\u2B50");
  EXPECT_EQ(event["all_day"], false);
  EXPECT_EQ(event["end_at"], nullptr);

  // An emoji sent as an empty string is kept, whereas leaving the key out gives the star checked
  // above.
  std::string blank = add({{"title", "no emoji"}, {"startAt", 1}, {"allDay", true}, {"emoji", ""}});
  EXPECT_EQ(host_.value("calendar_get", {{"id", blank}})["emoji"], "");
}

TEST_F(CalendarCommandsTest, add_keys_and_refusals) {
  std::string idea = add_idea(host_, "linked");
  // An end equal to the start is accepted; the table below refuses 9 against a start of 10.
  EXPECT_FALSE(add({{"title", "at once"}, {"startAt", 5}, {"endAt", 5}, {"allDay", false}}).empty());
  EXPECT_FALSE(add({{"title", "weekly"}, {"startAt", 5}, {"allDay", false},
                    {"repeatRule", "FREQ=WEEKLY;BYDAY=MO,WE;INTERVAL=2"}, {"linkedIdeaId", idea}})
                   .empty());
  EXPECT_FALSE(add({{"title", "daily"}, {"startAt", 5}, {"allDay", false}, {"repeatRule", "  DAILY "}}).empty());

  struct Case {
    const char* label;
    Json args;
    std::string rejection;
  };
  // Takes the arguments by value, so base stays unchanged for the other rows. The key is added or,
  // as with allDay, overwritten.
  auto with = [](Json args, const char* key, Json value) {
    args[key] = std::move(value);
    return args;
  };
  const Json base = event_args("t", 10);
  std::vector<Case> cases = {
      {"no allDay", {{"title", "t"}, {"startAt", 1}},
       "invalid args `allDay` for command `calendar_add`: command calendar_add missing required key allDay"},
      {"no startAt", {{"title", "t"}, {"allDay", false}},
       "invalid args `startAt` for command `calendar_add`: command calendar_add missing required key startAt"},
      {"allDay as text", with(base, "allDay", "yes"),
       "invalid args `allDay` for command `calendar_add`: invalid type: string \"yes\", expected a boolean"},
      {"end before start", with(base, "endAt", 9), payload("end_at cannot be earlier than start_at", "validation_error")},
      {"malformed idea link", with(base, "linkedIdeaId", "x"), kInternalError},
      {"missing todo link", with(base, "linkedTodoId", "todo_missing"),
       payload("todo not found: todo_missing", "not_found")},
  };
  // In turn: no FREQ, a trailing semicolon, a lower-case value, a month day above 31 and an
  // interval of zero. The message repeats the rule as it was sent.
  for (const char* rule : {"BYDAY=MO", "FREQ=DAILY;", "FREQ=daily", "FREQ=MONTHLY;BYMONTHDAY=32", "FREQ=DAILY;INTERVAL=0"}) {
    cases.push_back({rule, with(base, "repeatRule", rule),
                     payload("invalid repeat rule: " + std::string(rule), "validation_error")});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(host_.rejection("calendar_add", c.args), c.rejection);
  }
  // Only the three accepted adds at the top left a row, so none of the refused ones stored an
  // event before failing.
  EXPECT_EQ(host_.count("SELECT COUNT(*) FROM calendar_events"), 3);
}

TEST_F(CalendarCommandsTest, edit_keeps_what_is_absent_and_clears_the_links) {
  std::string idea = add_idea(host_, "linked");
  std::string id = add({{"title", "meet"}, {"description", "room 4"}, {"startAt", 100}, {"endAt", 200},
                        {"allDay", false}, {"emoji", "E"}, {"repeatRule", "DAILY"}, {"linkedIdeaId", idea}});
  // Taken after the add and just before the edit, so the later comparison measures this one edit.
  int64_t log_rows = host_.count("SELECT COUNT(*) FROM operation_logs WHERE operation_type = 'calendar.update'");

  // A null description counts as absent and the old text stays. The idea link works the other way:
  // the edit doesn't mention it, and it is cleared.
  Json edited = host_.value("calendar_edit", {{"id", id}, {"description", nullptr}});
  EXPECT_EQ(edited["title"], "meet");
  EXPECT_EQ(edited["description"], "room 4");
  EXPECT_EQ(edited["start_at"], 100);
  EXPECT_EQ(edited["end_at"], 200);
  EXPECT_EQ(edited["emoji"], "E");
  EXPECT_EQ(edited["repeat_rule"], "DAILY");
  EXPECT_EQ(edited["linked_idea_id"], nullptr);
  EXPECT_EQ(host_.count("SELECT COUNT(*) FROM operation_logs WHERE operation_type = 'calendar.update'"),
            log_rows + 1);

  struct Case {
    const char* label;
    const char* command;
    Json args;
    std::string rejection;
  };
  const std::vector<Case> cases = {
      {"end before the stored start", "calendar_edit", {{"id", id}, {"endAt", 99}},
       payload("end_at cannot be earlier than start_at", "validation_error")},
      {"missing event", "calendar_edit", {{"id", "event_missing"}},
       payload("calendar event not found: event_missing", "not_found")},
      {"malformed edit", "calendar_edit", {{"id", "todo_1"}}, kInternalError},
      {"missing get", "calendar_get", {{"id", "event_missing"}},
       payload("calendar event not found: event_missing", "not_found")},
      {"malformed get", "calendar_get", {{"id", "x"}}, kInternalError},
      {"malformed delete", "calendar_delete", {{"id", "x"}, {"reason", ""}}, kInternalError},
      {"delete without reason", "calendar_delete", {{"id", id}},
       "invalid args `reason` for command `calendar_delete`: command calendar_delete missing required key reason"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(host_.rejection(c.command, c.args), c.rejection);
  }

  // Deleting an unknown event answers null just like a real deletion, unlike get and edit, which
  // reject it. The real deletion has to come after the table, whose first row needs the event to
  // exist.
  EXPECT_EQ(host_.value("calendar_delete", {{"id", "event_missing"}, {"reason", "r"}}), nullptr);
  EXPECT_EQ(host_.value("calendar_delete", {{"id", id}, {"reason", "r"}}), nullptr);
  EXPECT_EQ(host_.value("calendar_list"), Json::array());
}

TEST(CalendarCommandsGate, delete_needs_write_full) {
  // This role may add but not delete. Since a malformed id gives the same internal error, the test
  // deletes an id that add has just returned, then counts the row to show that it is still there.
  testing::CommandHarness host(core::Role::WriteSafe);
  Json id = host.value("calendar_add", event_args("t", 1));
  EXPECT_EQ(host.rejection("calendar_delete", {{"id", id}, {"reason", ""}}), kInternalError);
  EXPECT_EQ(host.count("SELECT COUNT(*) FROM calendar_events"), 1);
}

}  // namespace
}  // namespace lumeno::desktop
