// The three commands that reach the network or the desktop and touch no vault: the update
// check, the download hand-off and the waitlist sign-up. They take no lock.
#pragma once

#include "desktop/runtime/command_spec.h"

namespace lumeno::desktop {

core::Result<CommandPlan> update_check_command(const CommandArgs& args);
core::Result<CommandPlan> update_open_download_command(const CommandArgs& args);
core::Result<CommandPlan> waitlist_record_interest_command(const CommandArgs& args);

}  // namespace lumeno::desktop
