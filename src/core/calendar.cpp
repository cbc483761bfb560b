#include "core/calendar.h"

#include <array>
#include <charconv>

#include "core/db.h"
#include "core/idea_queries.h"
#include "api_dto/json_values.h"
#include "core/json_text.h"
#include "core/operation_log.h"
#include "core/row_readers.h"
#include "core/statement.h"
#include "core/text.h"
#include "core/title.h"
#include "core/todo.h"

namespace lumeno::core {

namespace {

bool is_frequency(std::string_view value) { return value == "DAILY" || value == "WEEKLY" || value == "MONTHLY"; }

bool is_weekday(std::string_view value) {
  static constexpr std::array<std::string_view, 7> kDays = {"MO", "TU", "WE", "TH", "FR", "SA", "SU"};
  for (std::string_view day : kDays) {
    if (value == day) return true;
  }
  return false;
}

// An unsigned decimal that fits in 32 bits, with an optional leading "+".
std::optional<uint32_t> parse_rule_number(std::string_view value) {
  if (value.starts_with('+')) value.remove_prefix(1);
  if (value.empty()) return std::nullopt;
  for (char c : value) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  uint32_t number = 0;
  auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
  if (ec != std::errc() || end != value.data() + value.size()) return std::nullopt;
  return number;
}

bool is_valid_rule_part(std::string_view key, std::string_view value) {
  if (key == "FREQ") return is_frequency(value);
  if (key == "BYDAY") {
    size_t start = 0;
    while (true) {
      size_t comma = value.find(',', start);
      std::string_view item = value.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
      if (!is_weekday(item)) return false;
      if (comma == std::string_view::npos) return true;
      start = comma + 1;
    }
  }
  if (key == "INTERVAL") {
    auto number = parse_rule_number(value);
    return number && *number >= 1;
  }
  if (key == "BYMONTHDAY") {
    auto number = parse_rule_number(value);
    return number && *number >= 1 && *number <= 31;
  }
  return false;
}


// The nine values an event is written with; the log rows show them under these keys.
struct EventValues {
  std::string title;
  std::optional<std::string> description;
  int64_t start_at = 0;
  std::optional<int64_t> end_at;
  bool all_day = false;
  std::optional<std::string> emoji;
  std::optional<std::string> repeat_rule;
  std::optional<IdeaId> linked_idea_id;
  std::optional<TodoId> linked_todo_id;

  Json to_json() const {
    return Json{
        {"title", title},
        {"description", json_or_null(description)},
        {"start_at", start_at},
        {"end_at", json_or_null(end_at)},
        {"all_day", all_day},
        {"emoji", json_or_null(emoji)},
        {"repeat_rule", json_or_null(repeat_rule)},
        {"linked_idea_id", linked_idea_id ? Json(linked_idea_id->str()) : Json(nullptr)},
        {"linked_todo_id", linked_todo_id ? Json(linked_todo_id->str()) : Json(nullptr)},
    };
  }
};

// The input rules, in the order a refusal is reported.
Status check_event_values(const EventValues& values) {
  TRY(validate_title(values.title));
  if (values.description && scalar_count(*values.description) > 2000) {
    return CoreError::validation("description", "description exceeds 2000 characters");
  }
  if (values.repeat_rule && !is_valid_repeat_rule(*values.repeat_rule)) {
    return CoreError::validation("repeat_rule", "invalid repeat rule: " + *values.repeat_rule);
  }
  if (values.end_at && *values.end_at < values.start_at) {
    return CoreError::validation("end_at", "end_at cannot be earlier than start_at");
  }
  return {};
}

Result<std::optional<IdeaId>> parse_optional_idea(const std::optional<std::string>& text) {
  if (!text) return std::optional<IdeaId>();
  return std::optional<IdeaId>(TRY(parse_idea_id(*text)));
}

Result<std::optional<TodoId>> parse_optional_todo(const std::optional<std::string>& text) {
  if (!text) return std::optional<TodoId>();
  return std::optional<TodoId>(TRY(parse_todo_id(*text)));
}

// Links are checked only when written; a trashed idea or a todo of any status counts.
Status check_links_exist(App& app, const EventValues& values) {
  if (values.linked_idea_id) TRY(find_idea(app, *values.linked_idea_id));
  if (values.linked_todo_id) TRY(find_todo(app, *values.linked_todo_id));
  return {};
}

Result<std::string> apply_calendar_create(App& app, const EventValues& values) {
  static constexpr std::string_view kInsert =
      "INSERT INTO calendar_events(id, title, description, start_at, end_at, all_day, emoji, repeat_rule, status, "
      "linked_idea_id, linked_todo_id, created_at, updated_at) "
      "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)";
  std::string id = new_prefixed_id("event");
  int64_t now = TRY(now_ms());
  auto insert = TRY(app.db->prepare(kInsert));
  insert.bind(1, id)
      .bind(2, values.title)
      .bind(3, values.description)
      .bind(4, values.start_at)
      .bind(5, values.end_at)
      .bind(6, values.all_day)
      .bind(7, values.emoji)
      .bind(8, values.repeat_rule)
      .bind(9, calendar_event_status_text(CalendarEventStatus::Scheduled))
      .bind(10, values.linked_idea_id ? std::optional<std::string>(values.linked_idea_id->str()) : std::nullopt)
      .bind(11, values.linked_todo_id ? std::optional<std::string>(values.linked_todo_id->str()) : std::nullopt)
      .bind(12, now)
      .bind(13, now);
  TRY(insert.run());
  TRY(log_operation(app, "calendar_event", id, "calendar.create", values.to_json()));
  return id;
}

EventValues stored_values(const CalendarEvent& event) {
  return EventValues{
      .title = event.title,
      .description = event.description,
      .start_at = event.start_at,
      .end_at = event.end_at,
      .all_day = event.all_day,
      .emoji = event.emoji,
      .repeat_rule = event.repeat_rule,
      .linked_idea_id = event.linked_idea_id,
      .linked_todo_id = event.linked_todo_id,
  };
}

// The whole edit, checks included, runs inside the transaction: a refusal changes nothing.
Result<CalendarEvent> apply_calendar_update(App& app, const EventId& id, const CalendarEventEdit& edit) {
  static constexpr std::string_view kUpdate =
      "UPDATE calendar_events SET title = ?1, description = ?2, start_at = ?3, end_at = ?4, all_day = ?5, "
      "emoji = ?6, repeat_rule = ?7, status = ?8, linked_idea_id = ?9, linked_todo_id = ?10, updated_at = ?11 "
      "WHERE id = ?12";
  CalendarEvent stored = TRY(find_calendar_event(app, id));
  EventValues old_values = stored_values(stored);

  EventValues values = old_values;
  if (edit.title) values.title = *edit.title;
  if (edit.description) values.description = edit.description;
  if (edit.start_at) values.start_at = *edit.start_at;
  if (edit.end_at) values.end_at = edit.end_at;
  if (edit.all_day) values.all_day = *edit.all_day;
  if (edit.emoji) values.emoji = edit.emoji;
  if (edit.repeat_rule) values.repeat_rule = edit.repeat_rule;
  values.linked_idea_id = TRY(parse_optional_idea(edit.linked_idea_id));
  values.linked_todo_id = TRY(parse_optional_todo(edit.linked_todo_id));

  TRY(check_event_values(values));
  TRY(check_links_exist(app, values));

  int64_t now = TRY(now_ms());
  auto update = TRY(app.db->prepare(kUpdate));
  update.bind(1, values.title)
      .bind(2, values.description)
      .bind(3, values.start_at)
      .bind(4, values.end_at)
      .bind(5, values.all_day)
      .bind(6, values.emoji)
      .bind(7, values.repeat_rule)
      .bind(8, calendar_event_status_text(CalendarEventStatus::Scheduled))
      .bind(9, values.linked_idea_id ? std::optional<std::string>(values.linked_idea_id->str()) : std::nullopt)
      .bind(10, values.linked_todo_id ? std::optional<std::string>(values.linked_todo_id->str()) : std::nullopt)
      .bind(11, now)
      .bind(12, id.str());
  TRY(update.run());
  TRY(log_operation(app, "calendar_event", id.str(), "calendar.update",
                    Json{{"old", old_values.to_json()}, {"new", values.to_json()}}));
  return find_calendar_event(app, id);
}

Result<std::vector<CalendarEventSummary>> read_event_summaries(Statement& list) {
  std::vector<CalendarEventSummary> events;
  while (TRY(list.step())) events.push_back(TRY(calendar_event_summary_from_row(list)));
  return events;
}

}  // namespace

bool is_valid_repeat_rule(std::string_view rule) {
  std::string_view text = trim_unicode_whitespace(rule);
  if (text.empty()) return false;
  if (is_frequency(text)) return true;

  bool has_frequency = false;
  size_t start = 0;
  while (true) {
    size_t semicolon = text.find(';', start);
    std::string_view part =
        text.substr(start, semicolon == std::string_view::npos ? std::string_view::npos : semicolon - start);
    if (part.empty()) return false;
    size_t equals = part.find('=');
    if (equals == std::string_view::npos) return false;
    std::string_view key = part.substr(0, equals);
    std::string_view value = part.substr(equals + 1);
    if (value.empty() || !is_valid_rule_part(key, value)) return false;
    if (key == "FREQ") has_frequency = true;
    if (semicolon == std::string_view::npos) break;
    start = semicolon + 1;
  }
  return has_frequency;
}

Result<CalendarEvent> find_calendar_event(App& app, const EventId& id) {
  static constexpr std::string_view kFind =
      "SELECT id, title, description, start_at, end_at, all_day, emoji, repeat_rule, linked_idea_id, "
      "linked_todo_id, created_at, updated_at, deleted_at FROM calendar_events WHERE id = ?1";
  auto find = TRY(app.db->prepare(kFind));
  find.bind(1, id.str());
  if (!TRY(find.step())) return CoreError::not_found("calendar event", id.str());
  return calendar_event_from_row(find);
}

Result<std::string> create_calendar_event(App& app, const NewCalendarEvent& event) {
  EventValues values{
      .title = event.title,
      .description = event.description,
      .start_at = event.start_at,
      .end_at = event.end_at,
      .all_day = event.all_day,
      .emoji = event.emoji ? event.emoji : std::optional<std::string>(std::string(kDefaultEventEmoji)),
      .repeat_rule = event.repeat_rule,
      .linked_idea_id = std::nullopt,
      .linked_todo_id = std::nullopt,
  };
  TRY(check_event_values(values));
  // Each link is parsed right before its existence check, idea first.
  values.linked_idea_id = TRY(parse_optional_idea(event.linked_idea_id));
  if (values.linked_idea_id) TRY(find_idea(app, *values.linked_idea_id));
  values.linked_todo_id = TRY(parse_optional_todo(event.linked_todo_id));
  if (values.linked_todo_id) TRY(find_todo(app, *values.linked_todo_id));
  return run_in_transaction(*app.db, [&]() { return apply_calendar_create(app, values); });
}

Result<CalendarEvent> update_calendar_event(App& app, const EventId& id, const CalendarEventEdit& edit) {
  return run_in_transaction(*app.db, [&]() { return apply_calendar_update(app, id, edit); });
}

Status delete_calendar_event(App& app, const EventId& id) {
  static constexpr std::string_view kDelete = "DELETE FROM calendar_events WHERE id = ?1";
  return run_in_transaction(*app.db, [&]() -> Status {
    auto remove = TRY(app.db->prepare(kDelete));
    remove.bind(1, id.str());
    TRY(remove.run());
    TRY(log_operation(app, "calendar_event", id.str(), "calendar.delete", Json::object()));
    return {};
  });
}

Result<CalendarEvent> get_calendar_event(App& app, const EventId& id) { return find_calendar_event(app, id); }

Result<std::vector<CalendarEventSummary>> list_calendar_events(App& app) {
  static constexpr std::string_view kList =
      "SELECT id, title, start_at, emoji, repeat_rule, updated_at FROM calendar_events "
      "WHERE deleted_at IS NULL ORDER BY start_at ASC, updated_at DESC, rowid ASC";
  auto list = TRY(app.db->prepare(kList));
  return read_event_summaries(list);
}

Result<std::vector<CalendarEventSummary>> list_events_for_idea(App& app, const IdeaId& idea_id) {
  static constexpr std::string_view kList =
      "SELECT id, title, start_at, emoji, repeat_rule, updated_at FROM calendar_events "
      "WHERE deleted_at IS NULL AND linked_idea_id = ?1 ORDER BY start_at ASC, updated_at DESC, rowid ASC";
  auto list = TRY(app.db->prepare(kList));
  list.bind(1, idea_id.str());
  return read_event_summaries(list);
}

}  // namespace lumeno::core
