// The idea records the core hands out: a whole idea (Idea), an idea as listed or found by
// search (IdeaSummary) and an idea in the trash (TrashEntry), with their JSON objects. Keys
// are the column names, absent values are null; a summary carries no body, priority, source
// or stamps, so its JSON has no such keys.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "api_dto/json_writer.h"
#include "core/ids.h"
#include "core/json_text.h"

namespace lumeno::core {

struct Idea {
  IdeaId id;
  std::string title;
  std::string body;
  std::string workflow_state_id;
  int64_t priority = 0;
  std::optional<std::string> source;
  int64_t sort_order = 0;
  std::optional<IdeaFolderId> folder_id;
  int64_t created_at = 0;
  int64_t updated_at = 0;
  std::optional<int64_t> archived_at;
  std::optional<int64_t> deleted_at;
};

struct IdeaSummaryView;

struct IdeaSummary {
  IdeaId id;
  std::string title;
  std::string workflow_state_id;
  std::optional<IdeaFolderId> folder_id;
  int64_t sort_order = 0;
  int64_t created_at = 0;
  int64_t updated_at = 0;

  IdeaSummaryView view() const;
};

// A summary whose texts live elsewhere, most often in a statement's current row: listings
// hand these out so thousands of rows reach an answer without a copy of every text.
struct IdeaSummaryView {
  std::string_view id;
  std::string_view title;
  std::string_view workflow_state_id;
  std::optional<std::string_view> folder_id;
  int64_t sort_order = 0;
  int64_t created_at = 0;
  int64_t updated_at = 0;

  IdeaSummary owned() const;
};

struct TrashEntry {
  IdeaId id;
  std::string title;
  std::string body;
  int64_t deleted_at = 0;  // an idea in the trash always has one
  // Not a column: the state the idea had before it went into the trash, as the operation log
  // remembers it; the trash listing fills it in.
  std::optional<std::string> previous_workflow_state_id;
  int64_t created_at = 0;
  int64_t updated_at = 0;
};

Json idea_to_json(const Idea& idea);
Json idea_summary_to_json(const IdeaSummary& summary);
// The JSON array of idea_summary_to_json objects, written straight to text as the summaries
// arrive, byte for byte what compact_json writes for the array of those objects.
class IdeaSummariesText {
 public:
  // `room`: the bytes the caller expects, reserved up front so a long text is not copied
  // over and over while it grows.
  explicit IdeaSummariesText(size_t room = 0);
  void add(const IdeaSummaryView& summary);
  JsonText finish() &&;

 private:
  std::string text_;
};
Json trash_entry_to_json(const TrashEntry& entry);

}  // namespace lumeno::core
