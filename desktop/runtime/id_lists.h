// Lists of ids as the commands receive them: each text parsed with its id's own parser, in
// order, the first malformed one failing the whole list so that no id of it reaches the core
// (the failure carries no CoreError and is answered as an internal error). Duplicates are
// kept. split_state_ids cuts idea_list's comma-separated state filter into its pieces.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/ids.h"
#include "core/result.h"

namespace lumeno::desktop {

core::Result<std::vector<core::IdeaId>> parse_idea_ids(const std::vector<std::string>& texts);
core::Result<std::vector<core::IdeaFolderId>> parse_idea_folder_ids(const std::vector<std::string>& texts);
core::Result<std::vector<core::TodoId>> parse_todo_ids(const std::vector<std::string>& texts);

// Splits at every ",", trims Unicode white space from each piece and drops the empty ones.
std::vector<std::string> split_state_ids(std::string_view text);

}  // namespace lumeno::desktop
