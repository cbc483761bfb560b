/*
 * Adapts three functions to the command table. Each handler decodes its required texts first, so a
 * decoding error returns before any plan exists, and its lambda then holds copies of them and
 * ignores the AppState. update_check and waitlist_record_interest check those texts themselves
 * when the plan runs.
 */
#include "desktop/commands/network_commands.h"

#include "desktop/commands/download_handoff.h"
#include "desktop/commands/update_check.h"
#include "desktop/commands/waitlist.h"

namespace lumeno::desktop {

core::Result<CommandPlan> update_check_command(const CommandArgs& args) {
  auto manifest_url = TRY(args.text("manifestUrl"));
  return CommandPlan(UsesState{[manifest_url](AppState&) { return update_check(manifest_url); }});
}

core::Result<CommandPlan> update_open_download_command(const CommandArgs& args) {
  auto url = TRY(args.text("url"));
  return CommandPlan(UsesState{[url](AppState&) { return update_open_download(url); }});
}

core::Result<CommandPlan> waitlist_record_interest_command(const CommandArgs& args) {
  auto email = TRY(args.text("email"));
  auto endpoint = TRY(args.text("endpoint"));
  return CommandPlan(
      UsesState{[email, endpoint](AppState&) { return waitlist_record_interest(email, endpoint); }});
}

}  // namespace lumeno::desktop
