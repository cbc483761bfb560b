/*
 * Checks how id texts become typed lists and how a comma-separated state text is cut into pieces.
 * The typed parsers answer the whole list or a single error, and status_of brings their differing
 * result types into one table. The splitter answers plain pieces and leaves their form unchecked:
 * "inbox" passes as readily as "wfstate_a".
 */
#include "desktop/runtime/id_lists.h"

#include <gtest/gtest.h>

namespace lumeno::desktop {
namespace {

TEST(IdLists, keep_order_and_duplicates) {
  auto ids = parse_idea_ids({"idea_b", "idea_a", "idea_b"});
  ASSERT_TRUE(ids.ok());
  ASSERT_EQ(ids->size(), 3u);
  EXPECT_EQ((*ids)[0].str(), "idea_b");
  EXPECT_EQ((*ids)[1].str(), "idea_a");
  EXPECT_EQ((*ids)[2].str(), "idea_b");
  auto empty = parse_todo_ids({});
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty->empty());
}

// Drops the value type, so results for three kinds of id fit the same table column. A success
// turns into a default Status.
template <class T>
core::Status status_of(const core::Result<T>& result) {
  return result.ok() ? core::Status() : core::Status(result.error());
}

TEST(IdLists, the_first_malformed_text_fails_the_whole_list_without_a_core_error) {
  struct Case {
    const char* label;
    core::Status outcome;
    std::string message;
  };
  // "idea_2" does begin with "idea_" but is refused as a folder id, since the longer prefix must
  // match.
  const std::vector<Case> cases = {
      {"todo id among idea ids", status_of(parse_idea_ids({"idea_1", "todo_2", "nope"})),
       "invalid IdeaId: must start with 'idea_'"},
      {"idea id among folder ids", status_of(parse_idea_folder_ids({"idea_folder_1", "idea_2"})),
       "invalid IdeaFolderId: must start with 'idea_folder_'"},
      {"empty text among todo ids", status_of(parse_todo_ids({""})),
       "invalid TodoId: must start with 'todo_'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_FALSE(c.outcome.ok());
    EXPECT_FALSE(c.outcome.error().is_core());
    EXPECT_EQ(c.outcome.error().text(), c.message);
  }
}

TEST(IdLists, split_state_ids_trims_and_drops_empty_pieces) {
  struct Case {
    const char* label;
    std::string text;
    std::vector<std::string> pieces;
  };
  // U+3000 and U+00A0 take several bytes in UTF-8, so trimming has to go by characters.
  const std::vector<Case> cases = {
      {"plain pair", "wfstate_a,wfstate_b", {"wfstate_a", "wfstate_b"}},
      {"blanks around pieces", " wfstate_a ,\twfstate_b\n", {"wfstate_a", "wfstate_b"}},
      {"unicode blanks", "\u3000inbox\u00a0,archive", {"inbox", "archive"}},
      {"empty and blank pieces dropped", ",a,, ,b,", {"a", "b"}},
      {"only commas", ",,,", {}},
      {"order kept", "c,a,b", {"c", "a", "b"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(split_state_ids(c.text), c.pieces);
  }
}

}  // namespace
}  // namespace lumeno::desktop
