/*
 * Seeds the workflow tables of a vault from two constant lists, one of states and one of
 * transitions. seed_default_workflow stops if the workflow row is there; otherwise it writes that
 * row, then the states, then the listed transitions and last the generated restore transitions, so
 * each row goes in after the rows it names. The two lists are tied together only by text: a
 * state's id is "wfstate_" plus its slug, and the transitions spell those ids out. The seeding
 * opens no transaction itself, so whether its inserts stand or fall together is up to the caller.
 */
#include "core/default_workflow.h"

#include <algorithm>

#include "core/ids.h"
#include "core/json_text.h"
#include "core/statement.h"

namespace lumeno::core {

// State ids are built from these slugs, so changing a slug here means changing every matching
// "wfstate_" id in default_workflow_transitions. The flags "entry" and "system" also decide which
// states get a restore transition.
const std::vector<SeedState>& default_workflow_states() {
  // Built once, on the first call. The string views point at literals, which live as long as the
  // program.
  static const std::vector<SeedState> states = {
      {"inbox", "Inbox", "#3f9fd6", {"entry", "map_visible", "protected"}, 300, 0, 220, 160, 0},
      {"paused", "Paused", "#7fae4d", {"map_visible"}, 40, 200, 220, 160, 1},
      {"active", "Active", "#e8923c", {"map_visible"}, 300, 200, 220, 160, 2},
      {"review", "Review", "#2bb0c4", {"map_visible"}, 560, 200, 220, 160, 3},
      {"voted", "Voted", "#9b7ad9", {"map_visible"}, 300, 400, 220, 160, 4},
      {"archived", "Archived", "#6c7689", {"sink", "protected"}, 300, 600, 220, 120, 5},
      {"deleted", "Deleted", "#8b93a3", {"system"}, 0, 0, 0, 0, 6},
  };
  return states;
}

// Each row into wfstate_deleted carries the decision type "delete" and is not draggable. Rows out
// of wfstate_deleted are left out here because seed_default_workflow derives them from the state
// list.
const std::vector<SeedTransition>& default_workflow_transitions() {
  static const std::vector<SeedTransition> transitions = {
      {"wfstate_inbox", "wfstate_active", nullptr, true},
      {"wfstate_inbox", "wfstate_deleted", "delete", false},
      {"wfstate_active", "wfstate_paused", "pause", true},
      {"wfstate_paused", "wfstate_active", nullptr, true},
      {"wfstate_active", "wfstate_review", nullptr, true},
      {"wfstate_review", "wfstate_active", nullptr, true},
      {"wfstate_review", "wfstate_voted", nullptr, true},
      {"wfstate_active", "wfstate_deleted", "delete", false},
      {"wfstate_paused", "wfstate_deleted", "delete", false},
      {"wfstate_review", "wfstate_deleted", "delete", false},
      {"wfstate_voted", "wfstate_archived", "archive", true},
      {"wfstate_voted", "wfstate_review", nullptr, true},
      {"wfstate_voted", "wfstate_deleted", "delete", false},
      {"wfstate_archived", "wfstate_active", nullptr, false},
  };
  return transitions;
}

std::string role_flags_to_json(const std::vector<std::string>& flags) { return compact_json(Json(flags)); }

namespace {
// Exact, case-sensitive match. A linear search will do, as no seeded state has more than three
// flags.
bool has_flag(const SeedState& state, std::string_view flag) {
  return std::find(state.role_flags.begin(), state.role_flags.end(), flag) != state.role_flags.end();
}
}  // namespace

Status seed_default_workflow(sqlite3* conn) {
  auto guard = TRY(Statement::prepare(conn, "SELECT COUNT(*) FROM idea_workflows WHERE id = ?1"));
  guard.bind(1, "default");
  TRY(guard.step());
  // COUNT(*) gives one row even for an empty table, so the result of step needs no test. Only the
  // workflow row is looked at: once it exists, its states and transitions are left as they are.
  if (TRY(guard.integer(0)) > 0) return {};

  // One timestamp serves all the rows, so created_at and updated_at start out equal throughout the
  // seed.
  int64_t now = TRY(now_ms());
  auto workflow = TRY(Statement::prepare(
      conn, "INSERT INTO idea_workflows(id, name, created_at, updated_at) VALUES(?1, 'Default', ?2, ?3)"));
  workflow.bind(1, "default").bind(2, now).bind(3, now);
  TRY(workflow.run());

  auto state_insert = TRY(Statement::prepare(
      conn,
      "INSERT INTO idea_workflow_states(id, workflow_id, slug, name, color, x, y, width, height, role_flags, "
      "sort_order, created_at, updated_at) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)"));
  for (const auto& s : default_workflow_states()) {
    // The statement is prepared once and run for each state; SQLite refuses new bindings on a
    // statement that has been stepped and not reset.
    TRY(state_insert.reset());
    // The slug "inbox" becomes "wfstate_inbox", the form the transition list refers to.
    state_insert.bind(1, "wfstate_" + std::string(s.slug))
        .bind(2, "default")
        .bind(3, s.slug)
        .bind(4, s.name)
        .bind(5, s.color)
        .bind(6, s.x)
        .bind(7, s.y)
        .bind(8, s.width)
        .bind(9, s.height)
        .bind(10, role_flags_to_json(s.role_flags))
        .bind(11, s.sort_order)
        .bind(12, now)
        .bind(13, now);
    TRY(state_insert.run());
  }

  auto transition_insert = TRY(Statement::prepare(
      conn,
      "INSERT INTO idea_workflow_transitions(id, workflow_id, from_state_id, to_state_id, tier, decision_type, "
      "requires_reason, requires_review, draggable, created_at, updated_at) "
      "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)"));
  for (const auto& t : default_workflow_transitions()) {
    TRY(transition_insert.reset());
    // Transitions get a generated id, unlike states, because no other seeded row has to name them.
    transition_insert.bind(1, new_prefixed_id("wftrans"))
        .bind(2, "default")
        .bind(3, t.from)
        .bind(4, t.to)
        .bind(5, "primary");
    // A null decision_type is stored as SQL NULL, meaning that the transition has no decision type
    // of its own.
    if (t.decision_type) {
      transition_insert.bind(6, t.decision_type);
    } else {
      transition_insert.bind_null(6);
    }
    transition_insert.bind(7, int64_t{0}).bind(8, int64_t{0}).bind(9, t.draggable).bind(10, now).bind(11, now);
    TRY(transition_insert.run());
  }

  auto restore_insert = TRY(Statement::prepare(
      conn,
      "INSERT INTO idea_workflow_transitions(id, workflow_id, from_state_id, to_state_id, tier, decision_type, "
      "requires_reason, requires_review, draggable, created_at, updated_at) "
      "VALUES(?1, ?2, ?3, ?4, 'primary', 'restore', 0, 0, 0, ?5, ?6)"));
  for (const auto& s : default_workflow_states()) {
    // Skips "inbox" (entry) and "deleted" (system), which leaves paused, active, review, voted and
    // archived: five restore rows on top of the fourteen listed, nineteen in all. A state added to
    // the list gets its restore row here without further work.
    if (has_flag(s, "entry") || has_flag(s, "system")) continue;
    TRY(restore_insert.reset());
    restore_insert.bind(1, new_prefixed_id("wftrans"))
        .bind(2, "default")
        .bind(3, "wfstate_deleted")
        .bind(4, "wfstate_" + std::string(s.slug))
        .bind(5, now)
        .bind(6, now);
    TRY(restore_insert.run());
  }
  return {};
}

}  // namespace lumeno::core
