// The commands that reach the vault's files rather than its records: the Markdown export of
// an idea, the agent proposal folder, the automatic backup, backup sets and their restore, and
// the welcome marker. Paths are answered as text, invalid sequences replaced by U+FFFD.
//
// backup_restore checks its path without any lock, then takes the service lock itself, closes
// the App, restores, and opens the vault again behind the lock, so no connection of this
// process is open on the files it replaces. When the vault cannot be opened again, the data
// commands answer an internal error and try again on their next call.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/result.h"
#include "desktop/runtime/command_args.h"
#include "desktop/runtime/command_spec.h"

namespace lumeno::desktop {

// The welcome marker's file name in the vault root.
inline constexpr std::string_view kWelcomeMarkerName = ".welcome_seeded";

// A path as the page receives it.
std::string path_text(const std::filesystem::path& path);

core::Result<CommandPlan> export_obsidian(const CommandArgs& args);
core::Result<CommandPlan> agent_proposal_list(const CommandArgs& args);
core::Result<CommandPlan> agent_proposal_accept(const CommandArgs& args);
core::Result<CommandPlan> agent_proposal_reject(const CommandArgs& args);
core::Result<CommandPlan> backup_auto(const CommandArgs& args);
core::Result<CommandPlan> backup_export(const CommandArgs& args);
core::Result<CommandPlan> backup_restore(const CommandArgs& args);
core::Result<CommandPlan> welcome_seeded_get(const CommandArgs& args);
core::Result<CommandPlan> welcome_seeded_mark(const CommandArgs& args);

}  // namespace lumeno::desktop
