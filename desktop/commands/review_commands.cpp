/*
 * Turns the arguments of the perspective, vote and decision commands into plans that run later
 * against the App. Handlers with arguments work in two stages: decoding, whose first error TRY
 * returns at once, and a lambda that captures the decoded values by copy, calls the core and
 * shapes the answer. Listings answer a JSON array, additions the new id and removals null.
 */
#include "desktop/commands/review_commands.h"

#include <string>

#include "core/decision.h"
#include "core/vote.h"
#include "desktop/runtime/command_json.h"

namespace lumeno::desktop {

namespace {

using core::Json;

// Applies when the call carries no weight. A weight of 0 is still a value, so it reaches the core
// as 0 and not as this default.
constexpr double kDefaultPerspectiveWeight = 1.0;

}  // namespace

core::Result<CommandPlan> perspective_list(const CommandArgs&) {
  return CommandPlan(UsesApp{[](core::App& app) -> core::Result<Json> {
    auto perspectives = TRY(core::list_perspectives(app, /*active_only=*/true));
    return json_array(perspectives, core::perspective_to_json);
  }});
}

core::Result<CommandPlan> perspective_add(const CommandArgs& args) {
  auto name = TRY(args.text("name"));
  auto description = TRY(args.optional_text("description"));
  auto weight = TRY(args.optional_number("weight"));
  return CommandPlan(UsesApp{[name, description, weight](core::App& app) -> core::Result<Json> {
    auto id = TRY(core::create_perspective(app, name, description, weight.value_or(kDefaultPerspectiveWeight)));
    return Json(id);
  }});
}

core::Result<CommandPlan> perspective_remove(const CommandArgs& args) {
  auto id = TRY(args.text("id"));
  return CommandPlan(UsesApp{[id](core::App& app) -> core::Result<Json> {
    // The perspective is deactivated, not deleted; the active-only filter of perspective_list is
    // what keeps it out of the listing afterwards.
    TRY(core::deactivate_perspective(app, id));
    return Json(nullptr);
  }});
}

core::Result<CommandPlan> vote_list(const CommandArgs& args) {
  auto idea_text = TRY(args.text("idea"));
  return CommandPlan(UsesApp{[idea_text](core::App& app) -> core::Result<Json> {
    // Parsed before the query, so a malformed idea id returns its own error and list_votes is not
    // called.
    auto idea = TRY(core::parse_idea_id(idea_text));
    auto votes = TRY(core::list_votes(app, idea));
    return json_array(votes, core::vote_to_json);
  }});
}

core::Result<CommandPlan> vote_add(const CommandArgs& args) {
  auto idea_text = TRY(args.text("idea"));
  auto perspective = TRY(args.text("perspective"));
  // No range is checked here: whatever integer decodes goes on to cast_vote.
  auto score = TRY(args.integer("score"));
  auto reason = TRY(args.optional_text("reason"));
  return CommandPlan(UsesApp{[idea_text, perspective, score, reason](core::App& app) -> core::Result<Json> {
    auto idea = TRY(core::parse_idea_id(idea_text));
    auto vote_id = TRY(core::cast_vote(app, idea, perspective, score, reason));
    return Json(vote_id);
  }});
}

core::Result<CommandPlan> vote_delete(const CommandArgs& args) {
  // The key is "vote", not "id" as in perspective_remove; callers depend on the exact name.
  auto id = TRY(args.text("vote"));
  return CommandPlan(UsesApp{[id](core::App& app) -> core::Result<Json> {
    TRY(core::delete_vote(app, id));
    return Json(nullptr);
  }});
}

// The core checks kind, entity type, id form and existence, in that order.
core::Result<CommandPlan> decision_add(const CommandArgs& args) {
  // Decoding stops at the first failure: a call that lacks both entityType and kind reports
  // entityType, before the core's own order of checks begins.
  auto entity_type = TRY(args.text("entityType"));
  auto entity_id = TRY(args.text("entityId"));
  auto kind = TRY(args.text("kind"));
  auto summary = TRY(args.text("summary"));
  auto rationale = TRY(args.text("rationale"));
  return CommandPlan(UsesApp{[entity_type, entity_id, kind, summary, rationale](core::App& app) -> core::Result<Json> {
    auto id = TRY(core::create_decision_record(app, entity_type, entity_id, kind, summary, rationale));
    return Json(id);
  }});
}

core::Result<CommandPlan> decision_list(const CommandArgs& args) {
  auto entity_type = TRY(args.text("entityType"));
  auto entity_id = TRY(args.text("entityId"));
  return CommandPlan(UsesApp{[entity_type, entity_id](core::App& app) -> core::Result<Json> {
    auto records = TRY(core::list_decision_records(app, entity_type, entity_id));
    return json_array(records, core::decision_record_to_json);
  }});
}

}  // namespace lumeno::desktop
