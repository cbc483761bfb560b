/*
 * Reads and edits the idea workflow, a graph of states and transitions held in two SQLite tables,
 * and answers which moves between states are allowed and which need a reason. Behaviour hangs on
 * the role flags of a state, kept as JSON text in one column: they mark the entry state, the
 * sinks, the protected states and the system state that acts as trash. Nothing is cached, so each
 * question goes back to the database. Saves check the flags first, then write, then return the row
 * as read back. The functions at the end taking an App only hand its connection to those taking a
 * Database.
 */
#include "core/workflow.h"

#include <algorithm>

#include "core/core_error.h"
#include "core/default_workflow.h"
#include "core/ids.h"
#include "core/json_text.h"
#include "core/text.h"

namespace lumeno::core {

namespace {

// The flags as this system writes them, ["a","b"] with plain ASCII between the quotes; read
// on every new idea, so without the JSON reader. Anything else is left to it.
std::optional<std::vector<std::string>> written_role_flags(std::string_view text) {
  // The closing bracket checked here also keeps the indexing below in range: a quote or comma
  // found later cannot be the last character, so one more always follows it.
  if (text.size() < 2 || text.front() != '[' || text.back() != ']') return std::nullopt;
  std::vector<std::string> flags;
  // "[]" is a valid empty list, which differs from nullopt, the sign to try the JSON reader.
  if (text.size() == 2) return flags;
  // Each round reads one quoted flag. For ["a","b"], nine characters long, i starts at 1, the
  // quote closes at 3, the comma at 4 moves i to 5, the next quote closes at 7, and the bracket at
  // 8 ends the text.
  for (size_t i = 1;;) {
    if (text[i] != '"') return std::nullopt;
    size_t end = i + 1;
    for (; text[end] != '"'; ++end) {
      auto byte = static_cast<unsigned char>(text[end]);
      // A backslash needs unescaping and bytes from 0x80 need UTF-8 checks, so both go to the JSON
      // reader, as do control characters. The last test stops at the final character when no
      // closing quote was found.
      if (byte < 0x20 || byte >= 0x80 || byte == '\\' || end + 1 == text.size()) return std::nullopt;
    }
    flags.emplace_back(text.substr(i + 1, end - i - 1));
    i = end + 1;
    // A bracket before the end, as in ["a"]], is not accepted here.
    if (text[i] == ']') return i + 1 == text.size() ? std::optional(std::move(flags)) : std::nullopt;
    if (text[i] != ',') return std::nullopt;
    ++i;
  }
}

// Damaged role flags must not make the whole workflow unreadable: a text that is not a JSON
// array of strings gives a state without roles.
std::vector<std::string> parse_role_flags(std::string_view text) {
  if (auto written = written_role_flags(text)) return std::move(*written);
  std::vector<std::string> flags;
  if (text.empty()) return flags;
  // With exceptions off, a syntax error gives a discarded value, which is not an array and so ends
  // in the empty list.
  Json parsed = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_array()) return flags;
  for (const auto& element : parsed) {
    // One element of another type drops the flags already collected: ["a",1] gives no flags, not
    // "a".
    if (!element.is_string()) return {};
    flags.push_back(element.get<std::string>());
  }
  return flags;
}

// A column that cannot be read as text also counts as no flags, so this never fails and its
// callers need no TRY.
std::vector<std::string> read_role_flags(const Statement& row, int col) {
  auto text = row.text(col);
  return text.ok() ? parse_role_flags(*text) : std::vector<std::string>();
}

// Columns: id, workflow_id, slug, name, color, x, y, width, height, role_flags, sort_order,
// created_at, updated_at.
Result<WorkflowState> state_from_row(const Statement& row) {
  // Fields are read by position, so the SELECT lists for states must keep this column order. Any
  // unreadable column fails the row, except role_flags.
  WorkflowState state;
  state.id = TRY(row.text(0));
  state.workflow_id = TRY(row.text(1));
  state.slug = TRY(row.optional_text(2));
  state.name = TRY(row.text(3));
  state.color = TRY(row.text(4));
  state.x = TRY(row.real(5));
  state.y = TRY(row.real(6));
  state.width = TRY(row.real(7));
  state.height = TRY(row.real(8));
  state.role_flags = read_role_flags(row, 9);
  state.sort_order = TRY(row.integer(10));
  state.created_at = TRY(row.integer(11));
  state.updated_at = TRY(row.integer(12));
  return state;
}

// Columns: id, workflow_id, from_state_id, to_state_id, tier, decision_type, requires_reason,
// requires_review, draggable.
Result<WorkflowTransition> transition_from_row(const Statement& row) {
  WorkflowTransition transition;
  // Also positional: kSelectTransitionsSql and kSelectTransitionSql both have to match it, while
  // transition_rule reads a shorter list with its own numbering.
  transition.id = TRY(row.text(0));
  transition.workflow_id = TRY(row.text(1));
  transition.from_state_id = TRY(row.text(2));
  transition.to_state_id = TRY(row.text(3));
  transition.tier = TRY(row.text(4));
  transition.decision_type = TRY(row.optional_text(5));
  transition.requires_reason = TRY(row.flag(6));
  transition.requires_review = TRY(row.flag(7));
  transition.draggable = TRY(row.flag(8));
  return transition;
}

// Expects a SELECT COUNT(*) statement, which yields one row whatever matches; that is why the
// result of step is not tested.
Result<int64_t> count_rows(Database& db, std::string_view sql, std::string_view a) {
  auto stmt = TRY(db.prepare(sql));
  stmt.bind(1, a);
  TRY(stmt.step());
  return TRY(stmt.integer(0));
}

Result<int64_t> count_rows(Database& db, std::string_view sql, std::string_view a, std::string_view b) {
  auto stmt = TRY(db.prepare(sql));
  stmt.bind(1, a).bind(2, b);
  TRY(stmt.step());
  return TRY(stmt.integer(0));
}

// Shared by the two refusals in upsert_workflow_state, for the flag on the passed state and for
// the flag on the stored row.
Error system_state_error() {
  return CoreError::validation("workflow_state", "system deleted state cannot be modified");
}

}  // namespace

// Compares whole strings exactly, so a flag differing in case does not match.
bool has_role_flag(const WorkflowState& state, std::string_view flag) {
  return std::find(state.role_flags.begin(), state.role_flags.end(), flag) != state.role_flags.end();
}

bool is_system_state(const WorkflowState& state) { return has_role_flag(state, kFlagSystem); }

// The two flags are tested independently: a state carrying both sets both stamps to the same time,
// and a state with neither leaves both as constructed.
ArchiveDeleteStamps archive_delete_stamps(const WorkflowState& state, int64_t now) {
  ArchiveDeleteStamps stamps;
  if (has_role_flag(state, kFlagSink)) stamps.archived_at = now;
  if (is_system_state(state)) stamps.deleted_at = now;
  return stamps;
}

// The id breaks ties in sort_order, which keeps the order stable and decides which state
// entry_state finds first. That function also reads role_flags by its index, 9.
constexpr std::string_view kSelectStatesSql =
    "SELECT id, workflow_id, slug, name, color, x, y, width, height, role_flags, sort_order, created_at, "
    "updated_at FROM idea_workflow_states WHERE workflow_id = ?1 ORDER BY sort_order ASC, id ASC";
// No order is promised for transitions; rowid keeps them in the order they were written.
constexpr std::string_view kSelectTransitionsSql =
    "SELECT id, workflow_id, from_state_id, to_state_id, tier, decision_type, requires_reason, "
    "requires_review, draggable FROM idea_workflow_transitions WHERE workflow_id = ?1 ORDER BY rowid";

// Loads the default workflow only. One unreadable row fails the whole load, but damaged role flags
// merely leave their state without roles.
Result<WorkflowDefinition> load_workflow_definition(Database& db) {
  WorkflowDefinition definition;
  definition.workflow_id = std::string(kDefaultWorkflowId);

  auto states = TRY(db.prepare(kSelectStatesSql));
  states.bind(1, kDefaultWorkflowId);
  while (TRY(states.step())) definition.states.push_back(TRY(state_from_row(states)));

  auto transitions = TRY(db.prepare(kSelectTransitionsSql));
  transitions.bind(1, kDefaultWorkflowId);
  while (TRY(transitions.step())) definition.transitions.push_back(TRY(transition_from_row(transitions)));
  return definition;
}

// Looks up by id alone, without a workflow filter, unlike the slug lookup below.
constexpr std::string_view kSelectStateSql =
    "SELECT id, workflow_id, slug, name, color, x, y, width, height, role_flags, sort_order, created_at, "
    "updated_at FROM idea_workflow_states WHERE id = ?1";

Result<WorkflowState> get_workflow_state(Database& db, std::string_view id) {
  auto stmt = TRY(db.prepare(kSelectStateSql));
  stmt.bind(1, id);
  if (!TRY(stmt.step())) return CoreError::not_found("workflow_state", std::string(id));
  return state_from_row(stmt);
}

constexpr std::string_view kSelectStateBySlugSql =
    "SELECT id FROM idea_workflow_states WHERE slug = ?1 AND workflow_id = ?2";

// Tries the reference as a full id, then with the "wfstate_" prefix, then as a slug of the default
// workflow. For "abc" that means the ids "abc" and "wfstate_abc" before the slug "abc", so an id
// wins over another state's equal slug.
Result<std::string> resolve_state_ref(Database& db, std::string_view reference) {
  // Any failure of the two id lookups only sends the search on.
  if (get_workflow_state(db, reference).ok()) return std::string(reference);
  std::string prefixed = "wfstate_" + std::string(reference);
  if (get_workflow_state(db, prefixed).ok()) return prefixed;

  auto stmt = TRY(db.prepare(kSelectStateBySlugSql));
  stmt.bind(1, reference).bind(2, kDefaultWorkflowId);
  if (!TRY(stmt.step())) return unknown_state_error(reference);
  return TRY(stmt.text(0));
}

// Keeps order and duplicates, so result n belongs to reference n. The first reference that cannot
// be resolved fails the whole call.
Result<std::vector<std::string>> resolve_state_refs(Database& db, const std::vector<std::string>& references) {
  std::vector<std::string> ids;
  ids.reserve(references.size());
  for (const auto& reference : references) ids.push_back(TRY(resolve_state_ref(db, reference)));
  return ids;
}

Result<WorkflowState> entry_state(Database& db) {
  // Read on every call rather than remembered, so that any workflow edit, from this connection
  // or another, is seen by the next new idea; the entry state is nearly always the first row.
  auto states = TRY(db.prepare(kSelectStatesSql));
  states.bind(1, kDefaultWorkflowId);
  while (TRY(states.step())) {
    // Only the flags are read until a match is found, so an unreadable field in an earlier,
    // non-entry row does no harm. If several states carry the entry flag, the lowest sort_order
    // wins, then the lowest id.
    auto flags = read_role_flags(states, 9);
    if (std::find(flags.begin(), flags.end(), kFlagEntry) != flags.end()) return state_from_row(states);
  }
  return no_entry_state_error();
}

Result<std::string> entry_state_id(Database& db) { return TRY(entry_state(db)).id; }

constexpr std::string_view kCountPairSql =
    "SELECT COUNT(*) FROM idea_workflow_transitions WHERE from_state_id = ?1 AND to_state_id = ?2";

// Staying in the same state is allowed without checking that it exists. For an ordinary target an
// unknown source simply has no row and gives false; for a system target it gives the not-found
// error. Leaving the trash for an ordinary state needs a transition row like any other move.
Result<bool> is_transition_allowed(Database& db, std::string_view from, std::string_view to) {
  if (from == to) return true;
  auto target = TRY(get_workflow_state(db, to));
  if (is_system_state(target)) {
    // The trash takes an idea from anywhere outside it, with or without a row.
    auto source = TRY(get_workflow_state(db, from));
    // A move from one system state to another is refused, even if a row for the pair exists.
    return !is_system_state(source);
  }
  return TRY(count_rows(db, kCountPairSql, from, to)) > 0;
}

constexpr std::string_view kSelectRuleSql =
    "SELECT tier, decision_type, requires_reason, requires_review, draggable FROM idea_workflow_transitions "
    "WHERE from_state_id = ?1 AND to_state_id = ?2";

// An empty optional is a success meaning that no rule applies, either because the state does not
// change or because the pair has no row. Errors are kept for failed reads.
Result<std::optional<TransitionRule>> transition_rule(Database& db, std::string_view from, std::string_view to) {
  // The empty optional is spelled out so that the Result holds a value with nothing in it.
  if (from == to) return std::optional<TransitionRule>();
  auto stmt = TRY(db.prepare(kSelectRuleSql));
  stmt.bind(1, from).bind(2, to);
  if (!TRY(stmt.step())) return std::optional<TransitionRule>();
  TransitionRule rule;
  rule.tier = TRY(stmt.text(0));
  rule.decision_type = TRY(stmt.optional_text(1));
  rule.requires_reason = TRY(stmt.flag(2));
  rule.requires_review = TRY(stmt.flag(3));
  rule.draggable = TRY(stmt.flag(4));
  return std::optional<TransitionRule>(std::move(rule));
}

Status check_transition_reason(Database& db, std::string_view from, std::string_view to,
                               std::optional<std::string_view> reason) {
  if (from == to) return {};
  auto rule = TRY(transition_rule(db, from, to));
  // Without a row nothing demands a reason. This covers moves into the trash that
  // is_transition_allowed accepts without one; whether a move is allowed at all is not decided
  // here.
  if (!rule) return {};
  bool missing = !reason || is_blank(*reason);
  // The "decision" tier demands a reason even when requires_reason is false. A blank reason counts
  // as none.
  if (missing && (rule->requires_reason || rule->tier == "decision")) {
    return CoreError::validation("reason", "reason is required for this transition");
  }
  return {};
}

// Returns the remembered state only if it can still be loaded and is neither an entry nor a system
// state. A failed lookup also gives nullopt rather than an error, so the caller has to be ready to
// pick another target.
std::optional<std::string> usable_restore_target(Database& db, const std::optional<std::string>& remembered) {
  if (!remembered) return std::nullopt;
  auto state = get_workflow_state(db, *remembered);
  if (!state.ok()) return std::nullopt;
  if (has_role_flag(*state, kFlagEntry) || is_system_state(*state)) return std::nullopt;
  return remembered;
}

constexpr std::string_view kSelectStoredFlagsSql = "SELECT role_flags FROM idea_workflow_states WHERE id = ?1";
// Leaves out workflow_id and created_at, so an update cannot move a state to another workflow or
// change its creation time.
constexpr std::string_view kUpdateStateSql =
    "UPDATE idea_workflow_states SET slug = ?2, name = ?3, color = ?4, x = ?5, y = ?6, width = ?7, height = ?8, "
    "role_flags = ?9, sort_order = ?10, updated_at = ?11 WHERE id = ?1";
constexpr std::string_view kInsertStateSql =
    "INSERT INTO idea_workflow_states(id, workflow_id, slug, name, color, x, y, width, height, role_flags, "
    "sort_order, created_at, updated_at) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)";

// Inserts or updates by id and returns the stored row. The state is taken by value because the
// function fills in its times and workflow itself.
Result<WorkflowState> upsert_workflow_state(Database& db, WorkflowState state) {
  if (is_system_state(state)) return system_state_error();

  // The stored row decides too: saving the trash state without its flag would strip it, after
  // which the trash could be removed or stop stamping deleted_at.
  auto stored = TRY(db.prepare(kSelectStoredFlagsSql));
  stored.bind(1, state.id);
  bool exists = TRY(stored.step());
  if (exists) {
    auto flags = read_role_flags(stored, 0);
    if (std::find(flags.begin(), flags.end(), kFlagSystem) != flags.end()) return system_state_error();
  }
  TRY(stored.reset());  // no read may stay open across the write

  int64_t now = TRY(now_ms());
  state.updated_at = now;
  std::string flags_text = role_flags_to_json(state.role_flags);

  if (exists) {
    auto update = TRY(db.prepare(kUpdateStateSql));
    update.bind(1, state.id)
        .bind(2, state.slug)
        .bind(3, state.name)
        .bind(4, state.color)
        .bind(5, state.x)
        .bind(6, state.y)
        .bind(7, state.width)
        .bind(8, state.height)
        .bind(9, flags_text)
        .bind(10, state.sort_order)
        .bind(11, now);
    TRY(update.run());
  } else {
    // Whatever workflow_id the caller passed is replaced: new states join the default workflow.
    state.workflow_id = std::string(kDefaultWorkflowId);
    state.created_at = now;
    auto insert = TRY(db.prepare(kInsertStateSql));
    insert.bind(1, state.id)
        .bind(2, state.workflow_id)
        .bind(3, state.slug)
        .bind(4, state.name)
        .bind(5, state.color)
        .bind(6, state.x)
        .bind(7, state.y)
        .bind(8, state.width)
        .bind(9, state.height)
        .bind(10, flags_text)
        .bind(11, state.sort_order)
        .bind(12, now)
        .bind(13, now);
    TRY(insert.run());
  }
  // Read back because the passed state may hold a workflow_id or created_at that the update
  // ignored.
  return get_workflow_state(db, state.id);
}

constexpr std::string_view kCountIdeasInStateSql = "SELECT COUNT(*) FROM ideas WHERE workflow_state_id = ?1";
// Covers both directions, incoming and outgoing, with the one bound id.
constexpr std::string_view kDeleteStateTransitionsSql =
    "DELETE FROM idea_workflow_transitions WHERE from_state_id = ?1 OR to_state_id = ?1";
constexpr std::string_view kDeleteStateSql = "DELETE FROM idea_workflow_states WHERE id = ?1";

// An unknown id ends in the not-found error of the first lookup. Protected and system states are
// refused before the transaction starts, and a state that still holds ideas is refused inside it.
Status remove_workflow_state(Database& db, std::string_view id) {
  auto state = TRY(get_workflow_state(db, id));
  if (has_role_flag(state, kFlagProtected) || is_system_state(state)) {
    return CoreError::validation("workflow_state", "protected state cannot be removed");
  }
  // One transaction, so that a failed second delete cannot leave the state without its
  // transitions, and no idea can move into the state between the count and the deletes.
  return run_in_transaction(db, [&]() -> Status {
    int64_t ideas = TRY(count_rows(db, kCountIdeasInStateSql, id));
    if (ideas > 0) {
      return CoreError::validation("workflow_state", "cannot delete state with " + std::to_string(ideas) + " ideas");
    }
    // Transitions go before the state, so no remaining row names a state that is already gone.
    auto transitions = TRY(db.prepare(kDeleteStateTransitionsSql));
    transitions.bind(1, id);
    TRY(transitions.run());
    auto remove = TRY(db.prepare(kDeleteStateSql));
    remove.bind(1, id);
    TRY(remove.run());
    return {};
  });
}

// Finds the row that already connects two states, whatever id the caller brought.
constexpr std::string_view kSelectPairIdSql =
    "SELECT id FROM idea_workflow_transitions WHERE from_state_id = ?1 AND to_state_id = ?2";
constexpr std::string_view kCountTransitionIdSql = "SELECT COUNT(*) FROM idea_workflow_transitions WHERE id = ?1";
constexpr std::string_view kUpdateTransitionSql =
    "UPDATE idea_workflow_transitions SET from_state_id = ?2, to_state_id = ?3, tier = ?4, decision_type = ?5, "
    "requires_reason = ?6, requires_review = ?7, draggable = ?8, updated_at = ?9 WHERE id = ?1";
constexpr std::string_view kInsertTransitionSql =
    "INSERT INTO idea_workflow_transitions(id, workflow_id, from_state_id, to_state_id, tier, decision_type, "
    "requires_reason, requires_review, draggable, created_at, updated_at) "
    "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)";
constexpr std::string_view kSelectTransitionSql =
    "SELECT id, workflow_id, from_state_id, to_state_id, tier, decision_type, requires_reason, "
    "requires_review, draggable FROM idea_workflow_transitions WHERE id = ?1";

// Both end states must exist, a sink cannot be a source and an entry state cannot be a target.
// Returns the row as stored, whose id may differ from the one passed in.
Result<WorkflowTransition> upsert_workflow_transition(Database& db, const WorkflowTransition& transition) {
  auto source = TRY(get_workflow_state(db, transition.from_state_id));
  auto target = TRY(get_workflow_state(db, transition.to_state_id));
  if (has_role_flag(source, kFlagSink)) {
    return CoreError::validation("workflow_transition",
                                 "state '" + source.name + "' cannot be the source of a map connection");
  }
  if (has_role_flag(target, kFlagEntry)) {
    return CoreError::validation("workflow_transition",
                                 "state '" + target.name + "' cannot be the target of a map connection");
  }
  int64_t now = TRY(now_ms());

  // The pair, not the id, identifies a transition.
  std::string id;
  auto pair = TRY(db.prepare(kSelectPairIdSql));
  pair.bind(1, transition.from_state_id).bind(2, transition.to_state_id);
  // Say t1 connects A to B. Saving A to B as t9 updates t1 and t9 is never used. Saving A to C as
  // t1, with no such pair stored, finds t1 taken and gets a new id, so the A to B row stays
  // untouched.
  if (TRY(pair.step())) {
    id = TRY(pair.text(0));
    // Closes the read before the write below; the id was copied into a string first.
    TRY(pair.reset());
  } else if (TRY(count_rows(db, kCountTransitionIdSql, transition.id)) > 0) {
    id = new_prefixed_id("wftrans");
  } else {
    id = transition.id;
  }

  // An id taken from an existing pair leads to the update; a free or newly made id leads to the
  // insert.
  if (TRY(count_rows(db, kCountTransitionIdSql, id)) > 0) {
    auto update = TRY(db.prepare(kUpdateTransitionSql));
    update.bind(1, id)
        .bind(2, transition.from_state_id)
        .bind(3, transition.to_state_id)
        .bind(4, transition.tier)
        .bind(5, transition.decision_type)
        .bind(6, transition.requires_reason)
        .bind(7, transition.requires_review)
        .bind(8, transition.draggable)
        .bind(9, now);
    TRY(update.run());
  } else {
    auto insert = TRY(db.prepare(kInsertTransitionSql));
    insert.bind(1, id)
        .bind(2, kDefaultWorkflowId)
        .bind(3, transition.from_state_id)
        .bind(4, transition.to_state_id)
        .bind(5, transition.tier)
        .bind(6, transition.decision_type)
        .bind(7, transition.requires_reason)
        .bind(8, transition.requires_review)
        .bind(9, transition.draggable)
        .bind(10, now)
        .bind(11, now);
    TRY(insert.run());
  }

  // The read back returns the id and workflow_id actually stored.
  auto stored = TRY(db.prepare(kSelectTransitionSql));
  stored.bind(1, id);
  if (!TRY(stored.step())) return plain("workflow transition not found after save: " + id);
  return transition_from_row(stored);
}

constexpr std::string_view kDeleteTransitionSql = "DELETE FROM idea_workflow_transitions WHERE id = ?1";

// Deleting an unknown id succeeds without changing anything, since the change count is not looked
// at, in contrast to delete_vote.
Status remove_workflow_transition(Database& db, std::string_view id) {
  auto stmt = TRY(db.prepare(kDeleteTransitionSql));
  stmt.bind(1, id);
  return stmt.run();
}

// This and the functions below are the entry points for callers holding an App. Unlike the vote
// operations, they make no log_operation call for an edit.
Result<WorkflowDefinition> get_workflow(App& app) { return load_workflow_definition(*app.db); }

Result<WorkflowState> save_workflow_state(App& app, const WorkflowState& state) {
  return upsert_workflow_state(*app.db, state);
}

Status delete_workflow_state(App& app, std::string_view id) { return remove_workflow_state(*app.db, id); }

Result<WorkflowTransition> save_workflow_transition(App& app, const WorkflowTransition& transition) {
  return upsert_workflow_transition(*app.db, transition);
}

Status delete_workflow_transition(App& app, std::string_view id) { return remove_workflow_transition(*app.db, id); }

}  // namespace lumeno::core
