// The folder tree in which ideas are filed: listing, per-folder idea counts, creating,
// renaming, moving, reordering and deleting folders, and filing an idea into a folder. The
// tree stays at most 10 levels deep where a folder is created or moved and never gets a
// cycle; deleting folders never deletes ideas, it leaves them unfiled.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api_dto/folder_records.h"
#include "core/app.h"
#include "core/ids.h"
#include "core/result.h"

namespace lumeno::core {

// A created or moved folder may land at this depth (a top-level folder has depth 1), not deeper.
inline constexpr int64_t kMaxFolderDepth = 10;

// Ideas outside the trash: per folder that holds any (subfolders not added in), and without a
// folder.
struct FolderIdeaCounts {
  std::map<std::string, uint32_t> direct;
  uint32_t uncategorized = 0;
};

enum class FolderDeleteMode { EmptyOnly, DeleteSubtree };

std::string_view folder_delete_mode_text(FolderDeleteMode mode);

// Absent or "empty_only": EmptyOnly; "delete_subtree": DeleteSubtree; any other text fails.
Result<FolderDeleteMode> parse_folder_delete_mode(const std::optional<std::string>& text);

// NotFound names the entity "idea_folder".
Result<IdeaFolder> get_folder(App& app, const IdeaFolderId& id);

// Every folder: the top-level ones first, then the others, each group in sibling order
// (sort_order, created_at, id). A flat list, not a tree walk.
Result<std::vector<IdeaFolder>> read_folders(App& app);

// The number of folders from the top level down to this one, itself included. A parent chain
// that loops back on itself is refused.
Result<int64_t> folder_depth(App& app, const IdeaFolderId& id);

Result<FolderIdeaCounts> count_ideas_by_folder(App& app);

// The name is stored trimmed; the new folder goes last among its siblings. Returns its id.
Result<std::string> create_folder(App& app, std::string_view name, const std::optional<IdeaFolderId>& parent);

Result<IdeaFolder> rename_folder(App& app, const IdeaFolderId& id, std::string_view name);

// No parent: the top level. The folder goes last among its new siblings; its subtree comes
// along unmeasured.
Result<IdeaFolder> move_folder(App& app, const IdeaFolderId& id, const std::optional<IdeaFolderId>& parent);

// Siblings only: numbers the listed folders 0, 1, 2, ... in list order.
Status reorder_folders(App& app, const std::vector<IdeaFolderId>& ids);

// EmptyOnly refuses a folder that holds ideas (those in the trash too) or subfolders;
// DeleteSubtree removes the folder with all its descendants, descendants first. The ideas of
// every removed folder become unfiled.
Status delete_folder(App& app, const IdeaFolderId& id, FolderDeleteMode mode);

// No folder: unfiled. An idea in the trash may be filed too.
Status set_idea_folder(App& app, const IdeaId& idea_id, const std::optional<IdeaFolderId>& folder);

}  // namespace lumeno::core
