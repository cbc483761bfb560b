// The calendar records the core hands out: a whole event (CalendarEvent, without its stored
// status) and an event in a list (CalendarEventSummary), with their JSON objects.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/ids.h"
#include "core/json_text.h"

namespace lumeno::core {

struct CalendarEvent {
  EventId id;
  std::string title;
  std::optional<std::string> description;
  int64_t start_at = 0;
  std::optional<int64_t> end_at;
  bool all_day = false;
  std::optional<std::string> emoji;
  std::optional<std::string> repeat_rule;
  std::optional<IdeaId> linked_idea_id;
  std::optional<TodoId> linked_todo_id;
  int64_t created_at = 0;
  int64_t updated_at = 0;
  std::optional<int64_t> deleted_at;
};

struct CalendarEventSummary {
  EventId id;
  std::string title;
  int64_t start_at = 0;
  std::optional<std::string> emoji;
  std::optional<std::string> repeat_rule;
  int64_t updated_at = 0;
};

Json calendar_event_to_json(const CalendarEvent& event);
Json calendar_event_summary_to_json(const CalendarEventSummary& summary);

}  // namespace lumeno::core
