/*
 * Binds the name a caller sends to the function that decodes that command, together with the gate
 * and the lock the runtime applies around it. The functions come from the command headers included
 * here, one header per area, and this table is where they meet. Adding a command means declaring
 * its function in one of those headers and adding a row; the choice of gate and lock in that row
 * decides who may run it and what may run beside it.
 */
#include "desktop/commands/command_table.h"

#include "desktop/commands/calendar_commands.h"
#include "desktop/commands/folder_commands.h"
#include "desktop/commands/idea_commands.h"
#include "desktop/commands/network_commands.h"
#include "desktop/commands/review_commands.h"
#include "desktop/commands/status_commands.h"
#include "desktop/commands/system_commands.h"
#include "desktop/commands/todo_commands.h"
#include "desktop/commands/workflow_commands.h"

namespace lumeno::desktop {

const std::vector<CommandSpec>& command_table() {
  // Ungated rows are the reads, the backups, the welcome marker and the network commands.
  constexpr Gate ungated = Gate::None;
  // The usual gate for changes to the vault, including some removals: folders, votes, workflow
  // states and transitions.
  constexpr Gate safe = Gate::WriteSafe;
  constexpr Gate full = Gate::WriteFull;
  // For rows that run without the service lock, backup_restore among them; a function placed in
  // such a row cannot count on the runtime having locked anything for it.
  constexpr LockUse unlocked = LockUse::None;
  constexpr LockUse reader = LockUse::Read;
  // Gate and lock are separate choices: backup_auto passes no gate and still takes the write lock.
  constexpr LockUse writer = LockUse::Write;
  // Fields go by position: name, gate, lock, function. The text is what callers send, so renaming
  // a function leaves them unaffected but changing the text does not. The last three rows use
  // functions ending in _command; the plain name update_open_download belongs to the function that
  // takes the URL itself.
  static const std::vector<CommandSpec> table = {
      // Ideas.
      {"idea_list", ungated, reader, idea_list},
      {"idea_search", ungated, reader, idea_search},
      {"idea_get", ungated, reader, idea_get},
      {"idea_add", safe, writer, idea_add},
      {"idea_edit", safe, writer, idea_edit},
      {"idea_reorder", safe, writer, idea_reorder},
      // Folders.
      {"idea_folder_list", ungated, reader, idea_folder_list},
      {"idea_folder_idea_counts", ungated, reader, idea_folder_idea_counts},
      {"idea_folder_create", safe, writer, idea_folder_create},
      {"idea_folder_rename", safe, writer, idea_folder_rename},
      {"idea_folder_move", safe, writer, idea_folder_move},
      {"idea_folder_reorder", safe, writer, idea_folder_reorder},
      {"idea_folder_delete", safe, writer, idea_folder_delete},
      {"idea_set_folder", safe, writer, idea_set_folder},
      // The workflow.
      {"workflow_get", ungated, reader, workflow_get},
      {"workflow_state_save", safe, writer, workflow_state_save},
      {"workflow_state_delete", safe, writer, workflow_state_delete},
      {"workflow_transition_save", safe, writer, workflow_transition_save},
      {"workflow_transition_delete", safe, writer, workflow_transition_delete},
      // Perspectives, votes and decisions.
      {"perspective_list", ungated, reader, perspective_list},
      {"perspective_add", safe, writer, perspective_add},
      {"perspective_remove", safe, writer, perspective_remove},
      {"vote_list", ungated, reader, vote_list},
      {"vote_add", safe, writer, vote_add},
      {"vote_delete", safe, writer, vote_delete},
      {"decision_add", safe, writer, decision_add},
      {"decision_list", ungated, reader, decision_list},
      // Status changes and the trash.
      {"idea_status", safe, writer, idea_status},
      {"idea_bulk_status", safe, writer, idea_bulk_status},
      {"idea_delete", full, writer, idea_delete},
      {"idea_hard_delete", full, writer, idea_hard_delete},
      {"idea_empty_trash", full, writer, idea_empty_trash},
      {"idea_restore", full, writer, idea_restore},
      {"trash_list", ungated, reader, trash_list},
      // Todos.
      {"todo_list", ungated, reader, todo_list},
      {"todo_get", ungated, reader, todo_get},
      {"todo_add", safe, writer, todo_add},
      {"todo_edit", safe, writer, todo_edit},
      {"todo_status", safe, writer, todo_status},
      {"todo_delete", full, writer, todo_delete},
      {"todo_reorder", safe, writer, todo_reorder},
      // Calendar events.
      {"calendar_list", ungated, reader, calendar_list},
      {"calendar_get", ungated, reader, calendar_get},
      {"calendar_add", safe, writer, calendar_add},
      {"calendar_edit", safe, writer, calendar_edit},
      {"calendar_delete", full, writer, calendar_delete},
      // Export, agent proposals, backups and the welcome marker.
      {"export_obsidian", full, writer, export_obsidian},
      {"agent_proposal_list", ungated, reader, agent_proposal_list},
      {"agent_proposal_accept", safe, writer, agent_proposal_accept},
      {"agent_proposal_reject", safe, writer, agent_proposal_reject},
      {"backup_auto", ungated, writer, backup_auto},
      {"backup_export", ungated, writer, backup_export},
      {"backup_restore", ungated, unlocked, backup_restore},
      {"welcome_seeded_get", ungated, unlocked, welcome_seeded_get},
      {"welcome_seeded_mark", ungated, unlocked, welcome_seeded_mark},
      // Update check, download hand-off and waitlist.
      {"update_check", ungated, unlocked, update_check_command},
      {"update_open_download", ungated, unlocked, update_open_download_command},
      {"waitlist_record_interest", ungated, unlocked, waitlist_record_interest_command},
  };
  // The same vector on every call, so references to its rows stay good while the program runs.
  return table;
}

}  // namespace lumeno::desktop
