// Calendar events: dated entries beside the ideas, each with a start and an optional end,
// an all-day flag, an emoji marker, an optional repeat rule (checked and stored, never
// expanded) and optional links to one idea and one todo. The calendar commands and the idea
// lookup reach them through the functions below.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api_dto/calendar_records.h"
#include "core/app.h"
#include "core/ids.h"
#include "core/result.h"

namespace lumeno::core {

// The marker an event gets when its creator picks none.
inline constexpr std::string_view kDefaultEventEmoji = "\u2B50";

// The values of a new event; links are id texts, parsed by the creation.
struct NewCalendarEvent {
  std::string title;
  std::optional<std::string> description;
  int64_t start_at = 0;
  std::optional<int64_t> end_at;
  bool all_day = false;
  std::optional<std::string> emoji;
  std::optional<std::string> repeat_rule;
  std::optional<std::string> linked_idea_id;
  std::optional<std::string> linked_todo_id;
};

// An edit: every field left out keeps its stored value, except the two links, which the
// edit always replaces (left out means unlinked).
struct CalendarEventEdit {
  std::optional<std::string> title;
  std::optional<std::string> description;
  std::optional<int64_t> start_at;
  std::optional<int64_t> end_at;
  std::optional<bool> all_day;
  std::optional<std::string> emoji;
  std::optional<std::string> repeat_rule;
  std::optional<std::string> linked_idea_id;
  std::optional<std::string> linked_todo_id;
};

// A small RRULE subset: "DAILY", "WEEKLY", "MONTHLY", or ";"-separated FREQ, BYDAY, INTERVAL
// and BYMONTHDAY parts of which at least one is FREQ. Surrounding white space is ignored.
bool is_valid_repeat_rule(std::string_view rule);

// Any row, whatever its deleted_at; NotFound names the entity "calendar event".
Result<CalendarEvent> find_calendar_event(App& app, const EventId& id);

Result<std::string> create_calendar_event(App& app, const NewCalendarEvent& event);
Result<CalendarEvent> update_calendar_event(App& app, const EventId& id, const CalendarEventEdit& edit);
// Deleting an id that names no event still succeeds and is logged.
Status delete_calendar_event(App& app, const EventId& id);
Result<CalendarEvent> get_calendar_event(App& app, const EventId& id);
// Every event not deleted, earliest start first, ties by the latest change first.
Result<std::vector<CalendarEventSummary>> list_calendar_events(App& app);
Result<std::vector<CalendarEventSummary>> list_events_for_idea(App& app, const IdeaId& idea_id);

}  // namespace lumeno::core
