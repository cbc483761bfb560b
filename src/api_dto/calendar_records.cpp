/*
 * Copies calendar records field by field into JSON objects whose set of keys is fixed: an empty
 * optional is written as null and its key stays.
 */
#include "api_dto/calendar_records.h"

#include "api_dto/json_values.h"

namespace lumeno::core {

Json calendar_event_to_json(const CalendarEvent& event) {
  Json out = Json::object();
  out["id"] = event.id.value;
  out["title"] = event.title;
  out["description"] = json_or_null(event.description);
  out["start_at"] = event.start_at;
  // Only an empty optional becomes null, so an end_at of 0 is written as 0.
  out["end_at"] = json_or_null(event.end_at);
  out["all_day"] = event.all_day;
  out["emoji"] = json_or_null(event.emoji);
  out["repeat_rule"] = json_or_null(event.repeat_rule);
  // For ids the PrefixedId overload of json_or_null is chosen, which writes the id's text.
  out["linked_idea_id"] = json_or_null(event.linked_idea_id);
  out["linked_todo_id"] = json_or_null(event.linked_todo_id);
  out["created_at"] = event.created_at;
  out["updated_at"] = event.updated_at;
  out["deleted_at"] = json_or_null(event.deleted_at);
  return out;
}

// Carries neither end_at nor all_day, so a reader needing an event's length must have the whole
// event.
Json calendar_event_summary_to_json(const CalendarEventSummary& summary) {
  Json out = Json::object();
  out["id"] = summary.id.value;
  out["title"] = summary.title;
  out["start_at"] = summary.start_at;
  out["emoji"] = json_or_null(summary.emoji);
  out["repeat_rule"] = json_or_null(summary.repeat_rule);
  out["updated_at"] = summary.updated_at;
  return out;
}

}  // namespace lumeno::core
