/*
 * Drives the calendar event functions against a temporary vault and checks three things after a
 * call: the returned value or error, the row in calendar_events, and the entry in operation_logs.
 * Most inputs start from event_at and have single fields changed, and make_event stores them when
 * the test needs an existing event. Inputs that break two rules at once pin the order of the
 * checks. Where a state cannot be reached through the functions, such as an end before its start
 * or a chosen updated_at, the row is changed by direct SQL.
 */
#include "core/calendar.h"

#include <gtest/gtest.h>

#include "core/todo.h"
#include "support/core_fixtures.h"
#include "support/test_vault.h"

namespace lumeno::core {
namespace {

using testing::expect_plain;
using testing::expect_validation;
using testing::insert_idea_row;
using testing::log_payloads;
using testing::TestVault;

// Sets the title and the start and leaves the other fields at the defaults of NewCalendarEvent, so
// a test that changes one more field knows that this field caused the outcome.
NewCalendarEvent event_at(int64_t start_at, const std::string& title = "event") {
  NewCalendarEvent event;
  event.title = title;
  event.start_at = start_at;
  return event;
}

// Uses EXPECT because ASSERT macros cannot be used in a function that returns a value. After a
// failed creation the caller goes on with an empty id, so later failures in the same test may only
// follow from this one.
EventId make_event(App& app, const NewCalendarEvent& event) {
  auto id = create_calendar_event(app, event);
  EXPECT_TRUE(id.ok()) << id.error().text();
  return EventId{id.ok() ? *id : ""};
}

TEST(CalendarEvents, RepeatRules) {
  struct Case {
    std::string rule;
    bool valid;
  };
  // Blanks around the whole rule are accepted, the ideographic space U+3000 included, but blanks
  // inside it are not. Parts may come in any order and FREQ may appear twice, yet an empty part
  // fails, so a leading, doubled or trailing semicolon is refused. INTERVAL runs from 1 to
  // 4294967295, the largest 32-bit unsigned value: 4294967296 fails, as does 0. A plus sign needs
  // digits after it, so +3 passes and + alone does not.
  const std::vector<Case> cases = {
      {"DAILY", true},
      {"WEEKLY", true},
      {"MONTHLY", true},
      {"  WEEKLY  ", true},
      {"\u3000DAILY\n", true},
      {"FREQ=WEEKLY;BYDAY=MO,WE;INTERVAL=2", true},
      {"INTERVAL=2;FREQ=DAILY", true},
      {"FREQ=DAILY;FREQ=WEEKLY", true},
      {"FREQ=MONTHLY;BYMONTHDAY=31", true},
      {"FREQ=MONTHLY;BYMONTHDAY=1", true},
      {"FREQ=DAILY;INTERVAL=+3", true},
      {"FREQ=DAILY;INTERVAL=4294967295", true},
      {"FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR,SA,SU", true},
      {"", false},
      {"   ", false},
      {"daily", false},
      {"YEARLY", false},
      {"FREQ=YEARLY", false},
      {"INTERVAL=2", false},
      {"FREQ=DAILY;", false},
      {";FREQ=DAILY", false},
      {"FREQ=DAILY;;INTERVAL=2", false},
      {"FREQ=DAILY; INTERVAL=2", false},
      {"FREQ= DAILY", false},
      {"FREQ", false},
      {"FREQ=", false},
      {"=DAILY", false},
      {"freq=DAILY", false},
      {"FREQ=DAILY;COUNT=3", false},
      {"FREQ=MONTHLY;BYMONTHDAY=32", false},
      {"FREQ=MONTHLY;BYMONTHDAY=0", false},
      {"FREQ=DAILY;INTERVAL=0", false},
      {"FREQ=DAILY;INTERVAL=-1", false},
      {"FREQ=DAILY;INTERVAL=+", false},
      {"FREQ=DAILY;INTERVAL=4294967296", false},
      {"FREQ=DAILY;INTERVAL=2x", false},
      {"FREQ=WEEKLY;BYDAY=MO,,TU", false},
      {"FREQ=WEEKLY;BYDAY=MO,", false},
      {"FREQ=WEEKLY;BYDAY=mo", false},
      {"FREQ=WEEKLY;BYDAY=MO, TU", false},
      {"FREQ=WEEKLY;BYDAY=MON", false},
  };
  for (const auto& c : cases) {
    // The brackets make leading and trailing blanks visible in a failure message.
    SCOPED_TRACE("rule: [" + c.rule + "]");
    EXPECT_EQ(is_valid_repeat_rule(c.rule), c.valid);
  }
}

TEST(CalendarEvents, CreationChecksItsInputInOrder) {
  TestVault vault;
  auto& app = vault.app();

  struct Case {
    const char* label;
    NewCalendarEvent event;
    std::string field;
    std::string message;
  };
  // Breaks two rules: the title is blank and the description has 2001 characters, one over the
  // limit of 2000. The expected error names the title, so that check has to come first.
  NewCalendarEvent blank = event_at(10, " ");
  blank.description = std::string(2001, 'd');
  NewCalendarEvent long_description = event_at(10);
  long_description.description = std::string(2001, 'd');
  long_description.repeat_rule = "nope";
  // An empty rule that is given differs from no rule at all: it is checked and refused. The
  // message then ends right after the colon and its space.
  NewCalendarEvent empty_rule = event_at(10);
  empty_rule.repeat_rule = "";
  NewCalendarEvent blank_rule = event_at(10);
  // The message quotes the rule untrimmed, so the two blanks follow the space after the colon and
  // three spaces end the text. The end of 9 before the start of 10 goes unreported because the
  // rule is checked earlier.
  blank_rule.repeat_rule = "  ";
  blank_rule.end_at = 9;
  NewCalendarEvent early_end = event_at(10);
  early_end.end_at = 9;
  // This text is no valid idea id either, but the order of the two times is reported before the
  // links are looked at.
  early_end.linked_idea_id = "bad";
  const std::vector<Case> cases = {
      {"blank title first", blank, "title", "title cannot be empty"},
      {"description before the rule", long_description, "description", "description exceeds 2000 characters"},
      {"empty rule", empty_rule, "repeat_rule", "invalid repeat rule: "},
      {"rule of blanks, before the end", blank_rule, "repeat_rule", "invalid repeat rule:   "},
      {"end before start, before the links", early_end, "end_at", "end_at cannot be earlier than start_at"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto created = create_calendar_event(app, c.event);
    // ASSERT stops here on an unexpected success, since the next line reads the error, which a
    // successful result does not have.
    ASSERT_FALSE(created.ok());
    expect_validation(created.error(), c.field, c.message);
  }

  // An id with the wrong prefix gives a plain error about its form, while a well-formed id that
  // matches no row gives NotFound with the kind of entity and the id.
  NewCalendarEvent bad_idea = event_at(10);
  bad_idea.linked_idea_id = "todo_1";
  auto malformed = create_calendar_event(app, bad_idea);
  ASSERT_FALSE(malformed.ok());
  expect_plain(malformed.error(), "invalid IdeaId: must start with 'idea_'");
  NewCalendarEvent missing_idea = event_at(10);
  missing_idea.linked_idea_id = "idea_nope";
  missing_idea.linked_todo_id = "idea_bad";
  auto no_idea = create_calendar_event(app, missing_idea);
  ASSERT_FALSE(no_idea.ok());
  testing::expect_core_error(no_idea.error(), CoreError::Kind::NotFound, "idea", "idea_nope");
  NewCalendarEvent missing_todo = event_at(10);
  missing_todo.linked_todo_id = "todo_nope";
  auto no_todo = create_calendar_event(app, missing_todo);
  ASSERT_FALSE(no_todo.ok());
  testing::expect_core_error(no_todo.error(), CoreError::Kind::NotFound, "todo", "todo_nope");
  // None of the refused creations above may leave an event or a log entry behind.
  EXPECT_EQ(vault.count("SELECT COUNT(*) FROM calendar_events"), 0);
  EXPECT_EQ(vault.count("SELECT COUNT(*) FROM operation_logs"), 0);
}

TEST(CalendarEvents, CreationStoresDefaultsAndLogsTheStoredValues) {
  TestVault vault;
  auto& app = vault.app();
  std::string idea = insert_idea_row(vault, std::nullopt, /*trashed=*/true);
  auto todo = create_todo(app, "todo", std::nullopt, TodoStatus::Deleted, std::nullopt, std::nullopt);
  ASSERT_TRUE(todo.ok()) << todo.error().text();

  NewCalendarEvent full = event_at(1000, "Launch");
  // Equal to the start, which is the lowest end allowed: 1000 and 1000 pass, while 9 after a start
  // of 10 was refused in the test before.
  full.end_at = 1000;
  full.all_day = true;
  full.repeat_rule = "  WEEKLY  ";
  full.description = "notes";
  full.linked_idea_id = idea;
  full.linked_todo_id = *todo;
  EventId id = make_event(app, full);
  EXPECT_TRUE(id.str().starts_with("event_"));
  // The prefix "event_" takes 6 characters, which leaves 32 for the rest of the id.
  EXPECT_EQ(id.str().size(), 38u);

  auto stored = get_calendar_event(app, id);
  ASSERT_TRUE(stored.ok()) << stored.error().text();
  // The input never set an emoji, so the star is the default. The repeat rule comes back with its
  // blanks: trimming serves the validity check and does not change what is stored.
  EXPECT_EQ(stored->emoji, std::optional<std::string>("\u2B50"));
  EXPECT_EQ(stored->repeat_rule, std::optional<std::string>("  WEEKLY  "));
  EXPECT_EQ(stored->end_at, std::optional<int64_t>(1000));
  EXPECT_TRUE(stored->all_day);
  EXPECT_EQ(vault.column("SELECT status FROM calendar_events"), std::vector<std::string>{"scheduled"});
  // Comparing with a vector of one element also proves that a single entry was written. The
  // payload carries the default emoji as well, so a reader of the log sees what was stored and not
  // just what the caller gave.
  EXPECT_EQ(log_payloads(vault, "calendar.create"),
            std::vector<Json>{Json({{"title", "Launch"},
                                    {"description", "notes"},
                                    {"start_at", 1000},
                                    {"end_at", 1000},
                                    {"all_day", true},
                                    {"emoji", "\u2B50"},
                                    {"repeat_rule", "  WEEKLY  "},
                                    {"linked_idea_id", idea},
                                    {"linked_todo_id", *todo}})});

  NewCalendarEvent no_marker = event_at(5);
  // An empty emoji that is given counts as a value and is kept; the default star does not replace
  // it.
  no_marker.emoji = "";
  EventId plain_id = make_event(app, no_marker);
  EXPECT_EQ(get_calendar_event(app, plain_id)->emoji, std::optional<std::string>(""));

  auto missing = get_calendar_event(app, EventId{"event_nope"});
  ASSERT_FALSE(missing.ok());
  testing::expect_core_error(missing.error(), CoreError::Kind::NotFound, "calendar event", "event_nope");
  EXPECT_EQ(missing.error().text(), "calendar event not found: event_nope");
}

TEST(CalendarEvents, EditsMergeAndClearLinksTheyDoNotGive) {
  TestVault vault;
  auto& app = vault.app();
  std::string idea = insert_idea_row(vault);
  NewCalendarEvent linked = event_at(100, "before");
  linked.end_at = 200;
  linked.emoji = "x";
  linked.linked_idea_id = idea;
  EventId id = make_event(app, linked);

  // Gives the title alone. Start, end and emoji keep their stored values, but the idea link is
  // cleared: leaving a link out of an edit removes it, so a caller who wants to keep one must send
  // it again.
  CalendarEventEdit rename;
  rename.title = "after";
  auto renamed = update_calendar_event(app, id, rename);
  ASSERT_TRUE(renamed.ok()) << renamed.error().text();
  EXPECT_EQ(renamed->title, "after");
  EXPECT_EQ(renamed->start_at, 100);
  EXPECT_EQ(renamed->end_at, std::optional<int64_t>(200));
  EXPECT_EQ(renamed->emoji, std::optional<std::string>("x"));
  EXPECT_FALSE(renamed->linked_idea_id.has_value());
  Json update = log_payloads(vault, "calendar.update").back();
  // The log is where the dropped link can still be found: "old" holds the idea id and "new" holds
  // null.
  EXPECT_EQ(update["old"]["linked_idea_id"], idea);
  EXPECT_EQ(update["new"]["linked_idea_id"], nullptr);
  EXPECT_EQ(update["old"]["title"], "before");
  // "new" is the whole event after the merge, with null for unset fields, not just the changed
  // title.
  EXPECT_EQ(update["new"],
            Json({{"title", "after"},
                  {"description", nullptr},
                  {"start_at", 100},
                  {"end_at", 200},
                  {"all_day", false},
                  {"emoji", "x"},
                  {"repeat_rule", nullptr},
                  {"linked_idea_id", nullptr},
                  {"linked_todo_id", nullptr}}));

  // The merged event must pass the rules: a start after the stored end is refused whole.
  CalendarEventEdit late_start;
  // The edit names no end, so 201 is compared with the stored end of 200 and fails by one.
  late_start.start_at = 201;
  late_start.linked_idea_id = idea;
  auto refused = update_calendar_event(app, id, late_start);
  ASSERT_FALSE(refused.ok());
  expect_validation(refused.error(), "end_at", "end_at cannot be earlier than start_at");
  CalendarEventEdit bad_rule;
  bad_rule.repeat_rule = "FREQ=DAILY;";
  auto bad = update_calendar_event(app, id, bad_rule);
  ASSERT_FALSE(bad.ok());
  expect_validation(bad.error(), "repeat_rule", "invalid repeat rule: FREQ=DAILY;");
  CalendarEventEdit unknown_todo;
  unknown_todo.linked_todo_id = "todo_nope";
  auto no_todo = update_calendar_event(app, id, unknown_todo);
  ASSERT_FALSE(no_todo.ok());
  testing::expect_core_error(no_todo.error(), CoreError::Kind::NotFound, "todo", "todo_nope");
  // The one entry comes from the rename. The three refused edits wrote none, and the start is
  // still 100.
  EXPECT_EQ(vault.count("SELECT COUNT(*) FROM operation_logs WHERE operation_type = 'calendar.update'"), 1);
  EXPECT_EQ(get_calendar_event(app, id)->start_at, 100);

  // An edit with the id alone rewrites the stored values and is logged.
  auto untouched = update_calendar_event(app, id, CalendarEventEdit{});
  ASSERT_TRUE(untouched.ok()) << untouched.error().text();
  EXPECT_EQ(untouched->title, "after");
  EXPECT_EQ(vault.count("SELECT COUNT(*) FROM operation_logs WHERE operation_type = 'calendar.update'"), 2);

  auto missing = update_calendar_event(app, EventId{"event_nope"}, rename);
  ASSERT_FALSE(missing.ok());
  testing::expect_core_error(missing.error(), CoreError::Kind::NotFound, "calendar event", "event_nope");
}

TEST(CalendarEvents, ABrokenStoredValueBlocksEditsUntilReplaced) {
  TestVault vault;
  auto& app = vault.app();
  NewCalendarEvent event = event_at(100);
  event.end_at = 150;
  EventId id = make_event(app, event);
  // Goes around the checks to store an end of 50 before the start of 100, a state that
  // update_calendar_event would refuse.
  ASSERT_TRUE(app.db->exec("UPDATE calendar_events SET end_at = 50 WHERE id = '" + id.str() + "'").ok());

  CalendarEventEdit rename;
  // Touches neither time, yet it is refused, because the merged event is checked and not just the
  // given fields.
  rename.title = "renamed";
  auto refused = update_calendar_event(app, id, rename);
  ASSERT_FALSE(refused.ok());
  expect_validation(refused.error(), "end_at", "end_at cannot be earlier than start_at");
  CalendarEventEdit mend;
  // Replaces the broken value with the lowest end allowed for a start of 100, so the merged event
  // passes again.
  mend.end_at = 100;
  auto mended = update_calendar_event(app, id, mend);
  ASSERT_TRUE(mended.ok()) << mended.error().text();
  EXPECT_EQ(mended->end_at, std::optional<int64_t>(100));
}

TEST(CalendarEvents, ListsAndDeletion) {
  TestVault vault;
  auto& app = vault.app();
  std::string idea = insert_idea_row(vault);
  EventId late = make_event(app, event_at(300, "late"));
  NewCalendarEvent linked = event_at(100, "early linked");
  linked.linked_idea_id = idea;
  EventId early = make_event(app, linked);
  EventId tie = make_event(app, event_at(100, "early tie"));
  // Two events share the start 100, so updated_at has to decide between them. Fixed stamps keep
  // the result independent of how fast the rows were made: 2 comes before 1, which puts "early
  // tie" ahead of "early linked" although it was created later.
  ASSERT_TRUE(app.db->exec("UPDATE calendar_events SET updated_at = 1 WHERE id = '" + early.str() + "'").ok());
  ASSERT_TRUE(app.db->exec("UPDATE calendar_events SET updated_at = 2 WHERE id = '" + tie.str() + "'").ok());

  auto all = list_calendar_events(app);
  ASSERT_TRUE(all.ok()) << all.error().text();
  std::vector<std::string> titles;
  for (const auto& e : *all) titles.push_back(e.title);
  EXPECT_EQ(titles, (std::vector<std::string>{"early tie", "early linked", "late"}));
  auto for_idea = list_events_for_idea(app, IdeaId{idea});
  ASSERT_TRUE(for_idea.ok()) << for_idea.error().text();
  ASSERT_EQ(for_idea->size(), 1u);
  EXPECT_EQ((*for_idea)[0].id, early);

  ASSERT_TRUE(delete_calendar_event(app, late).ok());
  // Deleting an id that does not exist succeeds, and the log below shows that it is recorded like
  // a real deletion, with an empty payload.
  ASSERT_TRUE(delete_calendar_event(app, EventId{"event_never"}).ok());
  EXPECT_EQ(vault.count("SELECT COUNT(*) FROM calendar_events"), 2);
  EXPECT_EQ(vault.column("SELECT entity_type || ' ' || entity_id || ' ' || payload_json FROM operation_logs WHERE "
                         "operation_type = 'calendar.delete' ORDER BY rowid"),
            (std::vector<std::string>{"calendar_event " + late.str() + " {}", "calendar_event event_never {}"}));
}

}  // namespace
}  // namespace lumeno::core
