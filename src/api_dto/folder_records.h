// IdeaFolder, one folder of the idea tree as the core hands it out, with its JSON object.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/ids.h"
#include "core/json_text.h"

namespace lumeno::core {

struct IdeaFolder {
  IdeaFolderId id;
  std::string name;
  std::optional<IdeaFolderId> parent_id;  // none: a top-level folder
  int64_t sort_order = 0;
  int64_t created_at = 0;
  int64_t updated_at = 0;
};

Json idea_folder_to_json(const IdeaFolder& folder);

}  // namespace lumeno::core
