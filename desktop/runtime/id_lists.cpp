/*
 * Turns lists of texts into typed ids, and one text into pieces. The three parsers share parse_all
 * and differ only in the id type and the core parser they hand it.
 */
#include "desktop/runtime/id_lists.h"

#include "core/text.h"

namespace lumeno::desktop {

namespace {

template <class Id, class Parser>
core::Result<std::vector<Id>> parse_all(const std::vector<std::string>& texts, Parser parse) {
  std::vector<Id> ids;
  ids.reserve(texts.size());
  // TRY leaves parse_all at the first failure, and the ids gathered so far are dropped.
  for (const std::string& text : texts) ids.push_back(TRY(parse(text)));
  return ids;
}

}  // namespace

core::Result<std::vector<core::IdeaId>> parse_idea_ids(const std::vector<std::string>& texts) {
  return parse_all<core::IdeaId>(texts, core::parse_idea_id);
}

core::Result<std::vector<core::IdeaFolderId>> parse_idea_folder_ids(const std::vector<std::string>& texts) {
  return parse_all<core::IdeaFolderId>(texts, core::parse_idea_folder_id);
}

core::Result<std::vector<core::TodoId>> parse_todo_ids(const std::vector<std::string>& texts) {
  return parse_all<core::TodoId>(texts, core::parse_todo_id);
}

std::vector<std::string> split_state_ids(std::string_view text) {
  std::vector<std::string> pieces;
  size_t start = 0;
  while (true) {
    size_t comma = text.find(',', start);
    std::string_view piece = core::trim_unicode_whitespace(
        text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    // For "a, ,b" the pieces are "a", an empty one that is skipped, and "b"; an empty text gives
    // an empty list.
    if (!piece.empty()) pieces.emplace_back(piece);
    if (comma == std::string_view::npos) break;
    // After a trailing comma start equals text.size(), which substr accepts, giving one last empty
    // piece.
    start = comma + 1;
  }
  return pieces;
}

}  // namespace lumeno::desktop
