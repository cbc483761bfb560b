// The read side of ideas: one idea by id (a trashed one included), ideas listed by workflow
// state and folder in manual or archive order, and ideas searched by text through the FTS5
// index, or a LIKE scan when the vault has none or the text is Chinese, Japanese or Korean
// (whose words the index does not split). Nothing here writes.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api_dto/idea_records.h"
#include "core/app.h"
#include "core/ids.h"
#include "core/result.h"

namespace lumeno::core {

// Which folders a listing keeps: any, only ideas without a folder, or one folder.
struct FolderFilter {
  enum class Kind { Any, Unfiled, Folder };
  Kind kind = Kind::Any;
  std::optional<IdeaFolderId> folder;  // set only for Folder

  static FolderFilter any() { return {}; }
  static FolderFilter unfiled() { return {Kind::Unfiled, std::nullopt}; }
  static FolderFilter in(IdeaFolderId folder) { return {Kind::Folder, std::move(folder)}; }
};

// Absent gives Any, exactly "none" gives Unfiled, any other text must be a folder id.
Result<FolderFilter> parse_folder_filter(const std::optional<std::string>& text);

// Most hits a search returns, and the fewest (a limit of 0 still returns one).
inline constexpr uint32_t kMaxSearchLimit = 100;
uint32_t clamp_search_limit(uint32_t limit);

// Any idea row by id, whatever its state; NotFound "idea" when there is none.
Result<Idea> find_idea(App& app, const IdeaId& id);
Result<Idea> get_idea(App& app, const IdeaId& id);

// Receives the summaries of a listing or search one at a time, in order, as they are read;
// none is kept, so a long listing holds one row at a time. The view's texts are good only
// during the call.
using IdeaSummaryVisitor = std::function<void(const IdeaSummaryView&)>;

// Without state ids: every idea not in the trash. With them (resolved ids, duplicates kept):
// the ideas in those states, trashed ones included; an empty list matches nothing.
Result<std::vector<IdeaSummary>> list_idea_rows(App& app, const std::optional<std::vector<std::string>>& state_ids,
                                                const FolderFilter& folder, bool archive_order);
// As list_idea_rows, with state references (ids or slugs) resolved first.
Result<std::vector<IdeaSummary>> list_ideas(App& app, const std::optional<std::vector<std::string>>& state_refs,
                                            const FolderFilter& folder, bool archive_order);
Status list_ideas_each(App& app, const std::optional<std::vector<std::string>>& state_refs, const FolderFilter& folder,
                       bool archive_order, const IdeaSummaryVisitor& visit);

// Without a state id the trash is left out; with one (resolved) only that state is searched.
Result<std::vector<IdeaSummary>> search_idea_rows(App& app, std::string_view query,
                                                  const std::optional<std::string>& state_id, uint32_t limit);
// As search_idea_rows, with the state reference resolved before the text is looked at.
Result<std::vector<IdeaSummary>> search_ideas(App& app, std::string_view query,
                                              const std::optional<std::string>& state_ref, uint32_t limit);
Status search_ideas_each(App& app, std::string_view query, const std::optional<std::string>& state_ref,
                         uint32_t limit, const IdeaSummaryVisitor& visit);

}  // namespace lumeno::core
