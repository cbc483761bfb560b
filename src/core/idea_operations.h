// The write side of live ideas: creating one, editing its texts and priority, moving it
// between workflow states (one idea, or many with one reason), setting the manual order, and
// the log row of a markdown export. Each operation checks its input first (nothing is written
// when a check fails), takes a backup before any move into the system state, then runs one
// transaction that changes the rows and writes the operation-log rows.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api_dto/idea_records.h"
#include "core/app.h"
#include "core/ids.h"
#include "core/result.h"

namespace lumeno::core {

inline constexpr size_t kMaxIdeaBodyChars = 10000;
inline constexpr size_t kMaxIdeaSourceChars = 500;
inline constexpr int64_t kMinIdeaPriority = 0;
inline constexpr int64_t kMaxIdeaPriority = 10;

// The idea sources of the desktop and of accepted agent proposals.
inline constexpr std::string_view kDesktopSource = "desktop";
inline constexpr std::string_view kAgentProposalSource = "agent-proposal";

// Creates an idea in the given state (slug or id) or the workflow's entry state, which must be
// map-visible, sorted after every existing idea. Returns the new id.
Result<std::string> create_idea_checked(App& app, std::string_view title, std::string_view body,
                                        const std::optional<std::string>& source,
                                        const std::optional<IdeaFolderId>& folder_id,
                                        const std::optional<std::string>& state_ref);
Result<std::string> create_idea(App& app, std::string_view title, std::string_view body,
                                const std::optional<std::string>& source, const std::optional<IdeaFolderId>& folder_id,
                                const std::optional<std::string>& state_ref);

// Replaces the given fields, keeps the others, and returns the idea as stored afterwards.
Result<Idea> update_idea(App& app, const IdeaId& id, const std::optional<std::string>& title,
                         const std::optional<std::string>& body, const std::optional<std::string>& source,
                         const std::optional<int64_t>& priority);

// Moves one idea along the workflow, stamping archived_at / deleted_at by the target's flags
// and writing a decision record when the transition taken has a decision type.
Status set_idea_status(App& app, const IdeaId& id, std::string_view state_ref, std::string_view reason);

// Moves each idea in turn as set_idea_status does; an idea that fails is skipped. Returns how
// many moved.
Result<uint32_t> bulk_set_idea_status(App& app, const std::vector<IdeaId>& ids, std::string_view state_ref,
                                      std::string_view reason);

// Gives the listed ideas the sort positions 0, 1, 2 ... in list order (a repeated id keeps
// its last position).
Status reorder_ideas(App& app, const std::vector<IdeaId>& ids);

// Transaction body of the markdown export: the "export.obsidian" log row naming the note's
// final path. Runs inside the caller's transaction.
Status log_obsidian_export_tx(App& app, const IdeaId& id, const std::filesystem::path& note_path);

}  // namespace lumeno::core
