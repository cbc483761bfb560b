/*
 * Writes idea records as JSON in two ways: as object trees built member by member, and, for lists
 * of summaries, as text appended straight to one growing string. For the text, IdeaSummariesText
 * opens the array when constructed, add appends one record per call, and finish closes the array
 * and moves the string out, so nothing may be added afterwards. IdeaSummary and IdeaSummaryView
 * convert into each other, the first owning its texts and the second borrowing them.
 */
#include "api_dto/idea_records.h"

#include <algorithm>

#include "api_dto/json_values.h"

namespace lumeno::core {

Json idea_to_json(const Idea& idea) {
  Json out = Json::object();
  out["id"] = idea.id.value;
  out["title"] = idea.title;
  out["body"] = idea.body;
  out["workflow_state_id"] = idea.workflow_state_id;
  out["priority"] = idea.priority;
  out["source"] = json_or_null(idea.source);
  out["folder_id"] = json_or_null(idea.folder_id);
  out["sort_order"] = idea.sort_order;
  out["created_at"] = idea.created_at;
  out["updated_at"] = idea.updated_at;
  out["archived_at"] = json_or_null(idea.archived_at);
  out["deleted_at"] = json_or_null(idea.deleted_at);
  return out;
}

Json idea_summary_to_json(const IdeaSummary& summary) {
  Json out = Json::object();
  out["id"] = summary.id.value;
  out["title"] = summary.title;
  out["workflow_state_id"] = summary.workflow_state_id;
  out["folder_id"] = json_or_null(summary.folder_id);
  out["sort_order"] = summary.sort_order;
  out["created_at"] = summary.created_at;
  out["updated_at"] = summary.updated_at;
  return out;
}

// The view points into this record's own strings, so it must not outlive the record or be used
// after its texts change.
IdeaSummaryView IdeaSummary::view() const {
  std::optional<std::string_view> folder;
  if (folder_id) folder = folder_id->value;
  return {id.value, title, workflow_state_id, folder, sort_order, created_at, updated_at};
}

// Copies each text, so the result stays good once the viewed row is gone; an absent folder stays
// absent rather than becoming an empty id.
IdeaSummary IdeaSummaryView::owned() const {
  std::optional<IdeaFolderId> folder;
  if (folder_id) folder = IdeaFolderId{std::string(*folder_id)};
  return {IdeaId{std::string(id)}, std::string(title), std::string(workflow_state_id), std::move(folder),
          sort_order, created_at, updated_at};
}

IdeaSummariesText::IdeaSummariesText(size_t room) {
  text_.reserve(std::max<size_t>(room, 1024));
  text_.push_back('[');
}

// The keys of idea_summary_to_json, in the order its object writes them. Each record is
// written into room reserved for its longest possible text, with no check per piece.
void IdeaSummariesText::add(const IdeaSummaryView& summary) {
  // The seven key literals take 91 bytes, the separating comma and closing brace 2 more, and
  // "null" 2 beyond the empty string's bound: 95 in all. A new key must be counted here as well,
  // since the writes below are not checked.
  static constexpr size_t kKeysAndPunctuation = 128;
  size_t folder_size = summary.folder_id ? summary.folder_id->size() : 0;
  size_t bound = kKeysAndPunctuation + 3 * kJsonIntegerBound + json_string_bound(summary.id.size()) +
                 json_string_bound(summary.title.size()) + json_string_bound(summary.workflow_state_id.size()) +
                 json_string_bound(folder_size);
  size_t old = text_.size();
  // Growing may move the string, so positions are taken from the buffer passed in. The returned
  // length cuts off the unused part of the bound: an id of 10 plain bytes reserves 62 but uses 12.
  text_.resize_and_overwrite(old + bound, [&](char* buffer, size_t) {
    char* out = buffer + old;
    // A length of 1 means only the opening bracket is there, so the first record gets no comma.
    if (old > 1) *out++ = ',';
    out = write_literal(out, "{\"created_at\":");
    out = write_json_integer(out, summary.created_at);
    out = write_literal(out, ",\"folder_id\":");
    out = summary.folder_id ? write_json_string(out, *summary.folder_id) : write_literal(out, "null");
    out = write_literal(out, ",\"id\":");
    out = write_json_string(out, summary.id);
    out = write_literal(out, ",\"sort_order\":");
    out = write_json_integer(out, summary.sort_order);
    out = write_literal(out, ",\"title\":");
    out = write_json_string(out, summary.title);
    out = write_literal(out, ",\"updated_at\":");
    out = write_json_integer(out, summary.updated_at);
    out = write_literal(out, ",\"workflow_state_id\":");
    out = write_json_string(out, summary.workflow_state_id);
    *out++ = '}';
    return static_cast<size_t>(out - buffer);
  });
}

JsonText IdeaSummariesText::finish() && {
  // With no record added the text becomes "[]".
  text_.push_back(']');
  return JsonText{std::move(text_)};
}

Json trash_entry_to_json(const TrashEntry& entry) {
  Json out = Json::object();
  out["id"] = entry.id.value;
  out["title"] = entry.title;
  out["body"] = entry.body;
  out["deleted_at"] = entry.deleted_at;
  out["previous_workflow_state_id"] = json_or_null(entry.previous_workflow_state_id);
  out["created_at"] = entry.created_at;
  out["updated_at"] = entry.updated_at;
  return out;
}

}  // namespace lumeno::core
