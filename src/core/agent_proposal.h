// Proposals that outside tools (agents) drop as JSON files into the vault's "agent/proposals":
// listing them, accepting one as a new idea (source "agent-proposal") and rejecting one. Every
// decision leaves a result document in "agent/outbox" and takes the file out of
// "agent/proposals"; while an acceptance creates its idea the file is parked in the outbox.
// The agent proposal commands call these while holding the service lock.
//
// Outside tools own the proposals folder, so nothing in it is trusted: a name must be one bare
// "*.json" component, and only regular files are read, opened without following a link and
// without waiting on a pipe.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app.h"
#include "core/ids.h"
#include "core/json_text.h"
#include "core/result.h"

namespace lumeno::core {

inline constexpr std::string_view kProposalsFolder = "agent/proposals";
inline constexpr std::string_view kOutboxFolder = "agent/outbox";

// The only proposal type there is.
inline constexpr std::string_view kIdeaCreateProposal = "idea.create";

// Every regular "*.json" file of the proposals folder as its list item (agent_proposal_to_json),
// sorted by file name; a file that does not parse is listed with its error. Creates the folder
// when it is missing.
Result<std::vector<Json>> list_agent_proposals(App& app);

// Creates the idea the proposal asks for and returns its id.
Result<IdeaId> accept_agent_proposal(App& app, std::string_view file);

// Records the rejection (whatever the file holds) and deletes the proposal.
Status reject_agent_proposal(App& app, std::string_view file, const std::optional<std::string>& reason);

// The path of a proposal after the name and file checks.
Result<std::filesystem::path> resolve_proposal_path(const std::filesystem::path& vault_root, std::string_view file);

// Moves the proposal into the outbox as "{stem}.processing.{ms}.json" and returns that path.
Result<std::filesystem::path> park_proposal(const std::filesystem::path& vault_root, std::string_view file);

// Writes "{stem}.{status}.{reviewed_at}.json" into the outbox, pretty-printed.
Status write_proposal_result(const std::filesystem::path& vault_root, std::string_view file,
                             std::string_view proposal_text, std::string_view status,
                             const std::optional<std::string>& result);

}  // namespace lumeno::core
