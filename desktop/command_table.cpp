/*
 * Maps command names to the gate, the lock and the function that the runtime needs for a call.
 * command_table supplies the rows and find_command picks one by name from whatever table it is
 * given. The rows here share a single function, not_built_yet, so a call through them ends in the
 * same rejection whatever its arguments, while the gate and lock still differ from row to row.
 */
#include "desktop/command_table.h"

#include "desktop/error_payload.h"

namespace lumeno::desktop {

// Succeeds as a decoding step, since it returns a plan and not an error, but the plan already
// holds its final result: a rejection whose payload carries the "internal server error" text and
// the "internal_error" code. The arguments are not looked at, so missing or mistyped keys change
// nothing.
core::Result<CommandPlan> not_built_yet(const CommandArgs&) {
  return CommandPlan(CommandResult::rejection(error_payload("internal server error", "internal_error")));
}

// Rows are filled by position: name, gate, lock, function. A row that takes the read lock is
// ungated, while the write lock usually comes with a write gate; backup_auto and backup_export
// take it ungated.
const std::vector<CommandSpec>& command_table() {
  constexpr Gate ungated = Gate::None;
  constexpr Gate safe = Gate::WriteSafe;
  constexpr Gate full = Gate::WriteFull;
  constexpr LockUse unlocked = LockUse::None;
  constexpr LockUse reader = LockUse::Read;
  constexpr LockUse writer = LockUse::Write;
  // Built once, on the first call, and shared by later ones; the language makes that first
  // construction safe when several threads arrive together.
  static const std::vector<CommandSpec> table = {
      // Ideas.
      {"idea_list", ungated, reader, not_built_yet},
      {"idea_search", ungated, reader, not_built_yet},
      {"idea_get", ungated, reader, not_built_yet},
      {"idea_add", safe, writer, not_built_yet},
      {"idea_edit", safe, writer, not_built_yet},
      {"idea_reorder", safe, writer, not_built_yet},
      // Folders.
      {"idea_folder_list", ungated, reader, not_built_yet},
      {"idea_folder_idea_counts", ungated, reader, not_built_yet},
      {"idea_folder_create", safe, writer, not_built_yet},
      {"idea_folder_rename", safe, writer, not_built_yet},
      {"idea_folder_move", safe, writer, not_built_yet},
      {"idea_folder_reorder", safe, writer, not_built_yet},
      {"idea_folder_delete", safe, writer, not_built_yet},
      {"idea_set_folder", safe, writer, not_built_yet},
      // The workflow.
      {"workflow_get", ungated, reader, not_built_yet},
      {"workflow_state_save", safe, writer, not_built_yet},
      {"workflow_state_delete", safe, writer, not_built_yet},
      {"workflow_transition_save", safe, writer, not_built_yet},
      {"workflow_transition_delete", safe, writer, not_built_yet},
      // Perspectives, votes and decisions.
      {"perspective_list", ungated, reader, not_built_yet},
      {"perspective_add", safe, writer, not_built_yet},
      {"perspective_remove", safe, writer, not_built_yet},
      {"vote_list", ungated, reader, not_built_yet},
      {"vote_add", safe, writer, not_built_yet},
      {"vote_delete", safe, writer, not_built_yet},
      {"decision_add", safe, writer, not_built_yet},
      {"decision_list", ungated, reader, not_built_yet},
      // Status changes and the trash.
      {"idea_status", safe, writer, not_built_yet},
      {"idea_bulk_status", safe, writer, not_built_yet},
      {"idea_delete", full, writer, not_built_yet},
      {"idea_hard_delete", full, writer, not_built_yet},
      {"idea_empty_trash", full, writer, not_built_yet},
      {"idea_restore", full, writer, not_built_yet},
      {"trash_list", ungated, reader, not_built_yet},
      // Todos.
      {"todo_list", ungated, reader, not_built_yet},
      {"todo_get", ungated, reader, not_built_yet},
      {"todo_add", safe, writer, not_built_yet},
      {"todo_edit", safe, writer, not_built_yet},
      {"todo_status", safe, writer, not_built_yet},
      {"todo_delete", full, writer, not_built_yet},
      {"todo_reorder", safe, writer, not_built_yet},
      // Calendar events.
      {"calendar_list", ungated, reader, not_built_yet},
      {"calendar_get", ungated, reader, not_built_yet},
      {"calendar_add", safe, writer, not_built_yet},
      {"calendar_edit", safe, writer, not_built_yet},
      {"calendar_delete", full, writer, not_built_yet},
      // Export, agent proposals, backups and the welcome marker.
      {"export_obsidian", full, writer, not_built_yet},
      {"agent_proposal_list", ungated, reader, not_built_yet},
      {"agent_proposal_accept", safe, writer, not_built_yet},
      {"agent_proposal_reject", safe, writer, not_built_yet},
      {"backup_auto", ungated, writer, not_built_yet},
      {"backup_export", ungated, writer, not_built_yet},
      {"backup_restore", ungated, unlocked, not_built_yet},
      {"welcome_seeded_get", ungated, unlocked, not_built_yet},
      {"welcome_seeded_mark", ungated, unlocked, not_built_yet},
      // Update check, download hand-off and waitlist.
      {"update_check", ungated, unlocked, not_built_yet},
      {"update_open_download", ungated, unlocked, not_built_yet},
      {"waitlist_record_interest", ungated, unlocked, not_built_yet},
  };
  return table;
}

// Compares the name with each row in turn, so the match is exact and, if a name stood twice, the
// earlier row would win. Looking for "idea_get" in the table above passes two rows and returns the
// third.
const CommandSpec* find_command(std::span<const CommandSpec> table, std::string_view name) {
  for (const CommandSpec& spec : table) {
    // The pointer leads into the caller's table and is good only as long as that table lives and
    // is not resized.
    if (spec.name == name) return &spec;
  }
  // An unknown name is an ordinary outcome, so callers have to test for null before using the row.
  return nullptr;
}

}  // namespace lumeno::desktop
