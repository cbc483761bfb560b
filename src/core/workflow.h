// The rules of the vault's one workflow, "default": its states (the boxes of the idea map) and
// transitions (the allowed moves), how a state reference becomes a state id, whether a move is
// allowed and what it demands and stamps, which remembered state may receive a restored idea,
// and the edits of states and transitions. The idea operations call the rules inside their
// transactions; the command layer calls the App entries at the bottom.
//
// Every function works on the connection directly: none opens a transaction of its own (the
// state removal excepted, which keeps its two deletes together) and none writes an
// operation-log row.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app.h"
#include "core/db.h"
#include "core/result.h"

namespace lumeno::core {

inline constexpr std::string_view kDefaultWorkflowId = "default";
inline constexpr std::string_view kTrashStateId = "wfstate_deleted";
inline constexpr std::string_view kRestoreFallbackStateId = "wfstate_active";

// Role flags with a meaning in the core; any other text is stored and ignored. Compared whole
// and case-sensitive.
inline constexpr std::string_view kFlagEntry = "entry";              // where new ideas start
inline constexpr std::string_view kFlagMapVisible = "map_visible";   // a new idea's state must carry it
inline constexpr std::string_view kFlagProtected = "protected";      // cannot be removed
inline constexpr std::string_view kFlagSink = "sink";                // stamps archived_at
inline constexpr std::string_view kFlagSystem = "system";            // the trash: stamps deleted_at

struct WorkflowState {
  std::string id;
  std::string workflow_id;
  std::optional<std::string> slug;
  std::string name;
  std::string color;
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  std::vector<std::string> role_flags;  // in stored order
  int64_t sort_order = 0;
  int64_t created_at = 0;
  int64_t updated_at = 0;

  bool operator==(const WorkflowState&) const = default;
};

struct WorkflowTransition {
  std::string id;
  std::string workflow_id;
  std::string from_state_id;
  std::string to_state_id;
  std::string tier;  // "decision" makes a reason compulsory
  std::optional<std::string> decision_type;
  bool requires_reason = false;
  bool requires_review = false;  // for the page only
  bool draggable = false;        // for the page only

  bool operator==(const WorkflowTransition&) const = default;
};

struct WorkflowDefinition {
  std::string workflow_id;
  std::vector<WorkflowState> states;  // in workflow order: sort_order, then id
  std::vector<WorkflowTransition> transitions;
};

// The rule part of one transition row.
struct TransitionRule {
  std::string tier;
  std::optional<std::string> decision_type;
  bool requires_reason = false;
  bool requires_review = false;
  bool draggable = false;

  bool operator==(const TransitionRule&) const = default;
};

// The time stamps a move into a state writes; none clears the column.
struct ArchiveDeleteStamps {
  std::optional<int64_t> archived_at;
  std::optional<int64_t> deleted_at;
};

// --- Rules on a state already read -------------------------------------------------------

bool has_role_flag(const WorkflowState& state, std::string_view flag);
bool is_system_state(const WorkflowState& state);
// archived_at = now in a sink, deleted_at = now in a system state.
ArchiveDeleteStamps archive_delete_stamps(const WorkflowState& state, int64_t now);

// --- Reading and rules -------------------------------------------------------------------

Result<WorkflowDefinition> load_workflow_definition(Database& db);
// NotFound "workflow_state" for an unknown id; any workflow's state is found.
Result<WorkflowState> get_workflow_state(Database& db, std::string_view id);
// The one way a state reference becomes an id: the id itself, else "wfstate_" + reference,
// else a slug of workflow "default"; else Validation "workflow_state_id" "unknown state: {}".
Result<std::string> resolve_state_ref(Database& db, std::string_view reference);
Result<std::vector<std::string>> resolve_state_refs(Database& db, const std::vector<std::string>& references);
// The first state in workflow order that carries "entry", and its id.
Result<WorkflowState> entry_state(Database& db);
Result<std::string> entry_state_id(Database& db);
// Same state: allowed. Into a system state: allowed from any non-system state. Otherwise only
// along a transition row.
Result<bool> is_transition_allowed(Database& db, std::string_view from, std::string_view to);
// The rule of the row for the pair; none for the same state or a pair without a row.
Result<std::optional<TransitionRule>> transition_rule(Database& db, std::string_view from, std::string_view to);
// Refuses a missing or blank reason when the pair's row requires one or has tier "decision".
Status check_transition_reason(Database& db, std::string_view from, std::string_view to,
                               std::optional<std::string_view> reason);
// The remembered state when it still exists and is neither entry nor system; none otherwise.
std::optional<std::string> usable_restore_target(Database& db, const std::optional<std::string>& remembered);

// --- Edits -------------------------------------------------------------------------------

// Inserts under the submitted id or updates the stored row (keeping its workflow and creation
// time); returns the row read back. A system state, submitted or stored, cannot be saved.
Result<WorkflowState> upsert_workflow_state(Database& db, WorkflowState state);
// Removes a state that is neither protected nor system and holds no idea, with every
// transition from or to it.
Status remove_workflow_state(Database& db, std::string_view id);
// The pair identifies a transition: a known pair updates its row and keeps its id; a new pair
// is inserted under the submitted id, or a fresh "wftrans" id when that id belongs to another
// pair. Returns the row read back.
Result<WorkflowTransition> upsert_workflow_transition(Database& db, const WorkflowTransition& transition);
// Deleting an id that matches no row succeeds.
Status remove_workflow_transition(Database& db, std::string_view id);

// --- App entries for the workflow commands -----------------------------------------------

Result<WorkflowDefinition> get_workflow(App& app);
Result<WorkflowState> save_workflow_state(App& app, const WorkflowState& state);
Status delete_workflow_state(App& app, std::string_view id);
Result<WorkflowTransition> save_workflow_transition(App& app, const WorkflowTransition& transition);
Status delete_workflow_transition(App& app, std::string_view id);

}  // namespace lumeno::core
