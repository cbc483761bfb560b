/*
 * Decodes the arguments of the calendar commands and returns plans that do the work later, once an
 * App is at hand. A missing or mistyped key ends the command while it is being decoded, before any
 * plan exists; a malformed event id is found only when the plan runs. The plans own copies of what
 * they need, because the decoding function has returned by then.
 */
#include "desktop/commands/calendar_commands.h"

#include "api_dto/calendar_records.h"
#include "core/calendar.h"

namespace lumeno::desktop {

using core::Json;
using core::Result;

Result<CommandPlan> calendar_list(const CommandArgs&) {
  return CommandPlan(UsesApp{[](core::App& app) -> Result<Json> {
    auto events = TRY(core::list_calendar_events(app));
    // Made an array from the start, so that a calendar without events answers [] and not null.
    Json out = Json::array();
    for (const core::CalendarEventSummary& event : events) out.push_back(core::calendar_event_summary_to_json(event));
    return out;
  }});
}

Result<CommandPlan> calendar_get(const CommandArgs& args) {
  auto id = TRY(args.text("id"));
  return CommandPlan(UsesApp{[id](core::App& app) -> Result<Json> {
    auto event_id = TRY(core::parse_event_id(id));
    return core::calendar_event_to_json(TRY(core::get_calendar_event(app, event_id)));
  }});
}

// The title, startAt and allDay are required; the other keys may be left out and then stay empty
// in the event.
Result<CommandPlan> calendar_add(const CommandArgs& args) {
  core::NewCalendarEvent event;
  event.title = TRY(args.text("title"));
  event.description = TRY(args.optional_text("description"));
  event.start_at = TRY(args.integer("startAt"));
  event.end_at = TRY(args.optional_integer("endAt"));
  event.all_day = TRY(args.boolean("allDay"));
  event.emoji = TRY(args.optional_text("emoji"));
  event.repeat_rule = TRY(args.optional_text("repeatRule"));
  event.linked_idea_id = TRY(args.optional_text("linkedIdeaId"));
  event.linked_todo_id = TRY(args.optional_text("linkedTodoId"));
  return CommandPlan(UsesApp{[event](core::App& app) -> Result<Json> {
    return Json(TRY(core::create_calendar_event(app, event)));
  }});
}

Result<CommandPlan> calendar_edit(const CommandArgs& args) {
  auto id = TRY(args.text("id"));
  // Every key left out keeps the stored value, except the links, which it clears.
  core::CalendarEventEdit edit;
  // Here even the title is optional, unlike in calendar_add, because an absent key has a meaning
  // of its own.
  edit.title = TRY(args.optional_text("title"));
  edit.description = TRY(args.optional_text("description"));
  edit.start_at = TRY(args.optional_integer("startAt"));
  edit.end_at = TRY(args.optional_integer("endAt"));
  edit.all_day = TRY(args.optional_boolean("allDay"));
  edit.emoji = TRY(args.optional_text("emoji"));
  edit.repeat_rule = TRY(args.optional_text("repeatRule"));
  edit.linked_idea_id = TRY(args.optional_text("linkedIdeaId"));
  edit.linked_todo_id = TRY(args.optional_text("linkedTodoId"));
  return CommandPlan(UsesApp{[id, edit](core::App& app) -> Result<Json> {
    // Parsed before the update, so a malformed id ends the command with nothing changed.
    auto event_id = TRY(core::parse_event_id(id));
    return core::calendar_event_to_json(TRY(core::update_calendar_event(app, event_id, edit)));
  }});
}

Result<CommandPlan> calendar_delete(const CommandArgs& args) {
  auto id = TRY(args.text("id"));
  // Required of the caller, though a deleted event keeps no reason.
  TRY(args.text("reason"));
  // The reason is not captured: it has done its work once the check above has passed.
  return CommandPlan(UsesApp{[id](core::App& app) -> Result<Json> {
    auto event_id = TRY(core::parse_event_id(id));
    TRY(core::delete_calendar_event(app, event_id));
    return Json(nullptr);
  }});
}

}  // namespace lumeno::desktop
