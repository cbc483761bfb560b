// The trash is the system state "wfstate_deleted". Ideas go in by a soft delete (with a
// backup and a "delete" decision record) or by a status change, are listed with the state
// they came from (which only the operation log remembers), come back by a restore, and leave
// for good by a hard delete or by emptying the trash, each after a backup.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api_dto/idea_records.h"
#include "core/app.h"
#include "core/ids.h"
#include "core/result.h"

namespace lumeno::core {

// Moves a live idea into the trash whatever the workflow's transitions say.
Status delete_idea(App& app, const IdeaId& id, std::string_view reason);

// The trashed ideas, newest deletion first, each with its previous state as logged.
Result<std::vector<TrashEntry>> list_trash(App& app);

// The state the idea had before its newest move into the trash, or none.
Result<std::optional<std::string>> find_restore_target(App& app, std::string_view idea_id);

// Brings a trashed idea back into the given state (neither system nor entry), or without one
// into the state it came from when that is still usable, else "wfstate_active". Returns the
// state id the idea now has.
Result<std::string> restore_idea(App& app, const IdeaId& id, const std::optional<std::string>& state_ref);

// Deletes the idea and its votes for good, whatever its state; an id without a row deletes
// nothing and is still logged.
Status hard_delete_idea(App& app, const IdeaId& id);

// Deletes every trashed idea and its votes for good; returns how many ideas went.
Result<uint32_t> empty_trash(App& app);

}  // namespace lumeno::core
