// Perspectives and votes. A perspective is a named, weighted viewpoint (the built-ins and any
// the user adds); a vote is one voter's score from -2 to 2 for one idea under one active
// perspective, with an optional reason. The core stores and returns weights and scores and
// computes nothing from them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api_dto/vote_records.h"
#include "core/app.h"
#include "core/ids.h"
#include "core/result.h"

namespace lumeno::core {

inline constexpr int64_t kMinVoteScore = -2;
inline constexpr int64_t kMaxVoteScore = 2;

// The voter of every vote cast by an App without an actor id.
inline constexpr std::string_view kLocalVoter = "local-user";

// Oldest first; active_only leaves out the deactivated ones.
Result<std::vector<Perspective>> list_perspectives(App& app, bool active_only);

// The name is stored as passed (untrimmed, not unique). Returns the new id.
Result<std::string> create_perspective(App& app, std::string_view name, const std::optional<std::string>& description,
                                       double weight);

// Perspectives are never deleted; a deactivated one keeps its votes and stays inactive.
Status deactivate_perspective(App& app, std::string_view id);

// One vote per idea, perspective and voter: a repeat cast replaces score, reason and time of
// the stored vote, which keeps its id. Returns the stored vote's id.
Result<std::string> cast_vote(App& app, const IdeaId& idea_id, std::string_view perspective_id, int64_t score,
                              const std::optional<std::string>& reason);

// The idea's votes with their perspective's current name, oldest cast first.
Result<std::vector<Vote>> list_votes(App& app, const IdeaId& idea_id);

Status delete_vote(App& app, std::string_view vote_id);

}  // namespace lumeno::core
