/*
 * Moves ideas into the trash and back, and deletes them for good. An idea counts as trashed when
 * its workflow state is kTrashStateId; deleted_at only orders the list. The state to return to is
 * not kept on the idea row: each move into the trash logs the old state, and find_restore_target
 * reads it back from the log, so those log entries must keep being written. Deletions make their
 * backup first and then change rows and log in one transaction.
 */
#include "core/trash.h"

#include "core/backup.h"
#include "core/db.h"
#include "core/decision.h"
#include "core/idea_operations.h"
#include "core/idea_queries.h"
#include "core/operation_log.h"
#include "core/row_readers.h"
#include "core/statement.h"
#include "core/text.h"
#include "core/workflow.h"

namespace lumeno::core {

namespace {

// A restore takes no reason from the caller, so its decision record carries this text instead.
constexpr std::string_view kRestoredSummary = "restored from trash";

// The idea must be as read before the update, because its workflow_state_id is logged as the old
// state, and a later restore depends on that value.
Status apply_idea_delete(App& app, const Idea& idea, std::string_view reason) {
  static constexpr std::string_view kUpdate =
      "UPDATE ideas SET workflow_state_id = ?1, deleted_at = ?2, updated_at = ?3 WHERE id = ?4";
  int64_t now = TRY(now_ms());
  auto update = TRY(app.db->prepare(kUpdate));
  update.bind(1, kTrashStateId).bind(2, now).bind(3, now).bind(4, idea.id.str());
  TRY(update.run());
  std::string operation_id =
      TRY(log_state_operation(app, "idea", idea.id.str(), "idea.delete", Json{{"reason", reason}},
                              idea.workflow_state_id, std::string(kTrashStateId)));
  TRY(record_operation_decision(app, "idea", idea.id.str(), operation_id, "delete", reason, now));
  return {};
}

// Clears deleted_at together with the state change, so a restored idea keeps no trace of the
// deletion in its row.
Status restore_idea_row(App& app, const IdeaId& id, const std::string& state_id, int64_t now) {
  static constexpr std::string_view kUpdate =
      "UPDATE ideas SET workflow_state_id = ?1, deleted_at = NULL, updated_at = ?2 WHERE id = ?3";
  auto update = TRY(app.db->prepare(kUpdate));
  update.bind(1, state_id).bind(2, now).bind(3, id.str());
  return update.run();
}

// An explicit restore target: any state but the trash and the entry state, the sink included.
Result<std::string> explicit_restore_target(App& app, std::string_view state_ref) {
  // The reference is turned into an id first, and the id is what gets returned, stored and logged.
  std::string state_id = TRY(resolve_state_ref(*app.db, state_ref));
  WorkflowState state = TRY(get_workflow_state(*app.db, state_id));
  if (is_system_state(state)) {
    return CoreError::validation("workflow_state_id", "restore target must be a non-deleted state");
  }
  if (has_role_flag(state, kFlagEntry)) {
    return CoreError::validation("workflow_state_id", "restore target cannot be an entry state");
  }
  return state_id;
}

// The two ways to a target fail differently: a bad explicit state ends the restore with an error,
// while a remembered state that is missing or no longer usable falls back to
// kRestoreFallbackStateId.
Result<std::string> apply_idea_restore(App& app, const IdeaId& id, const std::optional<std::string>& state_ref) {
  Idea idea = TRY(find_idea(app, id));
  if (idea.workflow_state_id != kTrashStateId) {
    return CoreError::validation("workflow_state_id", "idea is not deleted: " + id.str());
  }
  std::string target;
  if (state_ref) {
    target = TRY(explicit_restore_target(app, *state_ref));
  } else {
    auto remembered = TRY(find_restore_target(app, id.str()));
    target = usable_restore_target(*app.db, remembered).value_or(std::string(kRestoreFallbackStateId));
  }

  int64_t now = TRY(now_ms());
  TRY(restore_idea_row(app, id, target, now));
  // Logged as "idea.restore", which the restore target query does not look for, so a restore
  // cannot become the source of a later target.
  std::string operation_id =
      TRY(log_state_operation(app, "idea", id.str(), "idea.restore",
                              Json{{"from", kTrashStateId}, {"to", target}}, std::string(kTrashStateId), target));
  TRY(record_operation_decision(app, "idea", id.str(), operation_id, "restore", kRestoredSummary, now));
  return target;
}

// Removes the votes first, as delete_trashed_rows does. Deleting no rows is not an error, so an
// unknown id passes.
Status delete_idea_row(App& app, const IdeaId& id) {
  static constexpr std::string_view kDeleteVotes = "DELETE FROM votes WHERE idea_id = ?1";
  static constexpr std::string_view kDeleteIdea = "DELETE FROM ideas WHERE id = ?1";
  auto votes = TRY(app.db->prepare(kDeleteVotes));
  votes.bind(1, id.str());
  TRY(votes.run());
  auto idea = TRY(app.db->prepare(kDeleteIdea));
  idea.bind(1, id.str());
  return idea.run();
}

// Votes go first: they reference their idea and the connection enforces foreign keys.
Result<uint32_t> delete_trashed_rows(App& app) {
  // Finds the votes through the idea rows, so it must run while those rows still exist.
  static constexpr std::string_view kDeleteVotes =
      "DELETE FROM votes WHERE idea_id IN (SELECT id FROM ideas WHERE workflow_state_id = ?1)";
  static constexpr std::string_view kDeleteIdeas = "DELETE FROM ideas WHERE workflow_state_id = ?1";
  auto votes = TRY(app.db->prepare(kDeleteVotes));
  votes.bind(1, kTrashStateId);
  TRY(votes.run());
  auto ideas = TRY(app.db->prepare(kDeleteIdeas));
  ideas.bind(1, kTrashStateId);
  TRY(ideas.run());
  // Counts the rows of the latest completed insert, update or delete on this connection, so it
  // must be read before the log entry is written. The deleted votes are not included.
  return static_cast<uint32_t>(sqlite3_changes(app.db->conn()));
}

}  // namespace

// Refusals come before the backup, so a missing or already trashed idea does not cause one. A
// failed backup stops the deletion.
Status delete_idea(App& app, const IdeaId& id, std::string_view reason) {
  TRY(check_reason(reason));
  Idea idea = TRY(find_idea(app, id));
  if (idea.workflow_state_id == kTrashStateId) {
    return CoreError::validation("status", "idea is already deleted: " + id.str());
  }
  TRY(create_backup(app, BackupKind::BeforeDelete));
  return run_in_transaction(*app.db, [&]() { return apply_idea_delete(app, idea, reason); });
}

namespace {

// rowid breaks ties between log rows of the same millisecond in favour of the later one.
constexpr std::string_view kFindRestoreTarget =
    "SELECT old_workflow_state_id FROM operation_logs WHERE entity_type = 'idea' AND entity_id = ?1 "
    "AND (operation_type = 'idea.status' AND new_workflow_state_id = ?2 OR operation_type = 'idea.delete') "
    "AND old_workflow_state_id IS NOT NULL AND old_workflow_state_id != ?2 "
    "ORDER BY created_at DESC, rowid DESC LIMIT 1";

// Runs the prepared kFindRestoreTarget for one idea; the statement is ready again afterwards.
Result<std::optional<std::string>> restore_target_of(Statement& query, std::string_view idea_id) {
  // The reset must precede the bindings, since list_trash runs the same statement once for each
  // trashed idea.
  TRY(query.reset());
  query.bind(1, idea_id).bind(2, kTrashStateId);
  if (!TRY(query.step())) return std::optional<std::string>();
  return query.optional_text(0);
}

}  // namespace

// Considers status changes into the trash and "idea.delete" entries, and takes the old state of
// the newest. If an idea was deleted from state B, restored, and later moved to the trash from
// state C, both entries match and C is returned.
Result<std::optional<std::string>> find_restore_target(App& app, std::string_view idea_id) {
  auto query = TRY(app.db->prepare(kFindRestoreTarget));
  return restore_target_of(query, idea_id);
}

Result<std::vector<TrashEntry>> list_trash(App& app) {
  static constexpr std::string_view kList =
      "SELECT id, title, body, workflow_state_id, deleted_at, created_at, updated_at FROM ideas "
      "WHERE workflow_state_id = ?1 ORDER BY deleted_at DESC, rowid DESC";
  auto query = TRY(app.db->prepare(kList));
  // A second statement, prepared once and run again for each row, so the list query stays on its
  // current row meanwhile.
  auto targets = TRY(app.db->prepare(kFindRestoreTarget));
  query.bind(1, kTrashStateId);
  std::vector<TrashEntry> entries;
  while (TRY(query.step())) {
    std::string id = TRY(query.text(0));
    auto previous = TRY(restore_target_of(targets, id));
    TrashEntry entry = TRY(trash_entry_from_row(query));
    // The idea row holds only the trash state, so the previous one is filled in from the log. It
    // is not checked for being usable, as a restore would do.
    entry.previous_workflow_state_id = std::move(previous);
    entries.push_back(std::move(entry));
  }
  return entries;
}

Result<std::string> restore_idea(App& app, const IdeaId& id, const std::optional<std::string>& state_ref) {
  return run_in_transaction(*app.db, [&]() { return apply_idea_restore(app, id, state_ref); });
}

// The backup is made before the id is looked at, so an id without a row causes one too.
Status hard_delete_idea(App& app, const IdeaId& id) {
  TRY(create_backup(app, BackupKind::BeforeDelete));
  return run_in_transaction(*app.db, [&]() -> Status {
    TRY(delete_idea_row(app, id));
    TRY(log_operation(app, "idea", id.str(), "idea.hard_delete", Json::object()));
    return {};
  });
}

// An empty trash still gets a backup and a log entry with count 0, and 0 is returned.
Result<uint32_t> empty_trash(App& app) {
  TRY(create_backup(app, BackupKind::BeforeDelete));
  return run_in_transaction(*app.db, [&]() -> Result<uint32_t> {
    uint32_t count = TRY(delete_trashed_rows(app));
    TRY(log_operation(app, "trash", "", "trash.empty", Json{{"count", count}, {"entity_type", "idea"}}));
    return count;
  });
}

}  // namespace lumeno::core
