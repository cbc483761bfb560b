/*
 * Checks how ideas are looked up, listed and searched by putting rows into a TestVault with plain
 * SQL and comparing the titles that come back, order included. The direct inserts let a case fix
 * sort order, stamps and trash state exactly; the last test goes through the create and update
 * operations instead, to show that search follows them. The parameterised search tests run once
 * with app.fts_enabled on and once with it off, and where the two paths answer differently the
 * expected titles branch on the parameter. No vault is shared between tests, so their order does
 * not matter.
 */
#include "core/idea_queries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/idea_operations.h"
#include "support/test_vault.h"

namespace lumeno::core {
namespace {

using testing::TestVault;

// Inserts an idea row directly: id "idea_{name}", the given state, folder and stamps.
void put_idea(TestVault& vault, const std::string& name, const std::string& state, int64_t sort_order,
              const std::string& body = "", const std::string& folder = "NULL", int64_t updated_at = 1,
              const std::string& archived_at = "NULL", const std::string& deleted_at = "NULL") {
  // The values are spliced in as SQL text, so a name or body with a single quote would break the
  // statement. Folder and the last two stamps are raw SQL: a folder id brings its own quotes, as
  // in "'idea_folder_f'", while the bare default NULL becomes a real null.
  vault.column("INSERT INTO ideas(id, title, body, workflow_state_id, sort_order, folder_id, created_at, updated_at, "
               "archived_at, deleted_at) VALUES('idea_" + name + "', '" + name + "', '" + body + "', 'wfstate_" +
               state + "', " + std::to_string(sort_order) + ", " + folder + ", 1, " + std::to_string(updated_at) +
               ", " + archived_at + ", " + deleted_at + ")");
}

// A fixed name and sort order are enough, since the cases here filter by folder id alone.
void put_folder(TestVault& vault, const std::string& id) {
  vault.column("INSERT INTO idea_folders(id, name, parent_id, sort_order, created_at, updated_at) VALUES('" + id +
               "', 'F', NULL, 0, 1, 1)");
}

// A failed query is recorded as a test failure before the empty list is returned; otherwise a case
// that expects no titles would pass on an error.
std::vector<std::string> idea_titles(const Result<std::vector<IdeaSummary>>& rows) {
  std::vector<std::string> out;
  EXPECT_TRUE(rows.ok()) << rows.error().text();
  if (!rows.ok()) return out;
  for (const auto& row : *rows) out.push_back(row.title);
  return out;
}

using Titles = std::vector<std::string>;
using Refs = std::optional<std::vector<std::string>>;

// Absent text and "none" are the two special values; other text has to be a folder id, and its
// refusal is the id parser's own message.
TEST(FolderFilter, ParsesAbsentNoneAndFolderIds) {
  auto any = parse_folder_filter(std::nullopt);
  ASSERT_TRUE(any.ok());
  EXPECT_EQ(any->kind, FolderFilter::Kind::Any);

  auto unfiled = parse_folder_filter(std::string("none"));
  ASSERT_TRUE(unfiled.ok());
  EXPECT_EQ(unfiled->kind, FolderFilter::Kind::Unfiled);

  auto folder = parse_folder_filter(std::string("idea_folder_abc"));
  ASSERT_TRUE(folder.ok());
  EXPECT_EQ(folder->kind, FolderFilter::Kind::Folder);
  EXPECT_EQ(folder->folder, IdeaFolderId{"idea_folder_abc"});

  // "None" shows that the keyword is case-sensitive, "" that empty text is not the same as absent,
  // and "idea_abc" that the shorter idea prefix is not enough.
  for (const char* text : {"None", "", "idea_abc"}) {
    SCOPED_TRACE(text);
    auto refused = parse_folder_filter(std::string(text));
    ASSERT_FALSE(refused.ok());
    EXPECT_FALSE(refused.error().is_core());
    EXPECT_EQ(refused.error().text(), "invalid IdeaFolderId: must start with 'idea_folder_'");
  }
}

TEST(GetIdea, FindsTrashedIdeasAndReportsMissingOnes) {
  TestVault vault;
  auto& app = vault.app();
  // The last arguments give updated_at 5, no archive stamp and deleted_at 7; a lookup by id still
  // returns the row with that stamp, unlike a list without states.
  put_idea(vault, "gone", "deleted", 0, "b", "NULL", 5, "NULL", "7");
  auto found = get_idea(app, IdeaId{"idea_gone"});
  ASSERT_TRUE(found.ok()) << found.error().text();
  EXPECT_EQ(found->workflow_state_id, "wfstate_deleted");
  EXPECT_EQ(found->deleted_at, 7);

  auto missing = get_idea(app, IdeaId{"idea_missing"});
  ASSERT_FALSE(missing.ok());
  ASSERT_TRUE(missing.error().is_core());
  EXPECT_EQ(missing.error().core()->kind(), CoreError::Kind::NotFound);
  EXPECT_EQ(missing.error().text(), "idea not found: idea_missing");
}

TEST(ListIdeas, FiltersByStateAndFolderInEitherOrder) {
  TestVault vault;
  auto& app = vault.app();
  put_folder(vault, "idea_folder_f");
  put_folder(vault, "idea_folder_g");
  // Sort orders, names and stamps disagree here, so the two list orders cannot be mistaken for one
  // another.
  put_idea(vault, "inbox2", "inbox", 2, "", "'idea_folder_f'", 10);
  put_idea(vault, "inbox1", "inbox", 1, "", "NULL", 20);
  put_idea(vault, "active_b", "active", 1, "", "'idea_folder_f'", 30);
  put_idea(vault, "active_a", "active", 1, "", "'idea_folder_g'", 30);
  put_idea(vault, "old_archive", "archived", 0, "", "'idea_folder_f'", 50, "15");
  put_idea(vault, "new_archive", "archived", 5, "", "NULL", 40, "45");
  put_idea(vault, "trashed", "deleted", 0, "", "'idea_folder_f'", 60, "NULL", "60");

  const FolderFilter any = FolderFilter::any();
  const FolderFilter unfiled = FolderFilter::unfiled();
  const FolderFilter in_f = FolderFilter::in(IdeaFolderId{"idea_folder_f"});
  struct Case {
    const char* label;
    Refs states;
    FolderFilter folder;
    bool archive_order;
    Titles expected;
  };
  // The normal order is sort_order, then name: old_archive comes before trashed at 0 although it
  // was updated earlier. Archive order runs from newest to oldest by archived_at, or by updated_at
  // where that is null: new_archive 45, the active pair 30, inbox1 20, old_archive 15, inbox2 10.
  // Its tie at 30 puts active_b first, the reverse of the normal order. A state may be given as
  // slug or id, and naming one state both ways still lists its rows once.
  const std::vector<Case> cases = {
      {"no states leaves out the trash", std::nullopt, any, false,
       {"old_archive", "active_a", "active_b", "inbox1", "inbox2", "new_archive"}},
      {"archive order", std::nullopt, any, true,
       {"new_archive", "active_b", "active_a", "inbox1", "old_archive", "inbox2"}},
      {"one state by slug", Refs{{"active"}}, any, false, {"active_a", "active_b"}},
      {"the trash state lists the trash", Refs{{"deleted"}}, any, false, {"trashed"}},
      {"one state and unfiled", Refs{{"wfstate_inbox"}}, unfiled, false, {"inbox1"}},
      {"one state and a folder", Refs{{"inbox"}}, in_f, false, {"inbox2"}},
      {"three states and a folder", Refs{{"inbox", "archived", "wfstate_deleted"}}, in_f, false,
       {"old_archive", "trashed", "inbox2"}},
      {"duplicates kept", Refs{{"active", "wfstate_active"}}, any, false, {"active_a", "active_b"}},
      {"no states and a folder", std::nullopt, in_f, false, {"old_archive", "active_b", "inbox2"}},
      {"no states and unfiled", std::nullopt, unfiled, true, {"new_archive", "inbox1"}},
      {"an empty list matches nothing", Refs{std::vector<std::string>{}}, any, false, {}},
      {"an empty list with a folder", Refs{std::vector<std::string>{}}, in_f, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(idea_titles(list_ideas(app, c.states, c.folder, c.archive_order)), c.expected);
  }

  // "active" resolves, so the error names the first text that does not. "Review" fails although a
  // review state exists, because slugs are compared with their case.
  auto unknown = list_ideas(app, Refs{{"active", "Review", "nowhere"}}, any, false);
  ASSERT_FALSE(unknown.ok());
  ASSERT_TRUE(unknown.error().is_core());
  EXPECT_EQ(unknown.error().core()->first(), "workflow_state_id");
  EXPECT_EQ(unknown.error().core()->second(), "unknown state: Review");
}

TEST(ListIdeas, FailsWholeOnAnUnreadableRow) {
  TestVault vault;
  put_idea(vault, "fine", "inbox", 0);
  // This id lacks the "idea_" prefix. The list must then fail as a whole instead of returning the
  // good row alone, which would hide the damage from the caller.
  vault.column("INSERT INTO ideas(id, title, body, workflow_state_id, created_at, updated_at) "
               "VALUES('broken', 't', '', 'wfstate_inbox', 1, 1)");
  auto listed = list_ideas(vault.app(), std::nullopt, FolderFilter::any(), false);
  ASSERT_FALSE(listed.ok());
  EXPECT_FALSE(listed.error().is_core());
}

// The parameter is copied into app.fts_enabled: true searches through the full-text index, false
// through LIKE.
class SearchIdeas : public ::testing::TestWithParam<bool> {};

TEST_P(SearchIdeas, MatchesTextOutsideTheTrash) {
  TestVault vault;
  auto& app = vault.app();
  app.fts_enabled = GetParam();
  put_idea(vault, "garden", "inbox", 0, "plant abcdef seeds");
  put_idea(vault, "quoted", "active", 1, "she said \"hi\" twice");
  put_idea(vault, "sale", "active", 2, "50%_off today");
  put_idea(vault, "near", "review", 3, "fifty 50 percent off, and OR not");
  put_idea(vault, "shout", "review", 4, "wow!!!");
  put_idea(vault, "trashed", "deleted", 5, "abcdef in the bin", "NULL", 1, "NULL", "9");
  put_idea(vault, "backslash", "voted", 6, "a\\b path");

  struct Case {
    const char* query;
    std::optional<std::string> state;
    Titles expected;
  };
  // These answers hold on both paths. Outer blanks and letter case do not count, the title is
  // searched as well as the body, and the trash is reached only by naming its state. In "50%_off"
  // the signs are literal: as LIKE wildcards they would also match "50 percent off" in the row
  // near.
  std::vector<Case> cases = {
      {"  abcdef  ", std::nullopt, {"garden"}},
      {"ABCDEF", std::nullopt, {"garden"}},
      {"abcdef", "deleted", {"trashed"}},
      {"abcdef", "wfstate_active", {}},
      {"garden", std::nullopt, {"garden"}},
      {"and OR not", std::nullopt, {"near"}},
      {"!!!", std::nullopt, {"shout"}},
      {"50%_off", std::nullopt, {"sale"}},
      {"a\\b", std::nullopt, {"backslash"}},
  };
  if (GetParam()) {
    // Only the full-text path splits into tokens, takes prefixes and ignores operator words.
    cases.push_back({"abc*", std::nullopt, {"garden"}});
    // A star asks for a prefix only at the end of a piece; in front it does not turn the search
    // into one for endings.
    cases.push_back({"*abc", std::nullopt, {}});
    cases.push_back({"\"hi\"", std::nullopt, {"quoted"}});
    // The words may stand in another order than in the body "plant abcdef seeds".
    cases.push_back({"seeds plant", std::nullopt, {"garden"}});
    // OR does not make one word enough: garden holds seeds and near holds fifty, yet neither is
    // found. NEAR(...) likewise misses garden, which holds both of its words.
    cases.push_back({"seeds OR fifty", std::nullopt, {}});
    cases.push_back({"NEAR(plant seeds)", std::nullopt, {}});
    // The two words may lie in different columns: percent is in the body, near is the title.
    cases.push_back({"percent NEAR", std::nullopt, {"near"}});
  } else {
    // The fallback looks for the trimmed query as one substring, so the star has to be in the text
    // itself.
    cases.push_back({"abc*", std::nullopt, {}});
    cases.push_back({"\"hi\"", std::nullopt, {"quoted"}});
    cases.push_back({"seeds plant", std::nullopt, {}});
    cases.push_back({"ds abc", std::nullopt, {}});
    // "t abc" runs across the blank in "plant abcdef" and matches, while "ds abc" appears nowhere
    // in one piece.
    cases.push_back({"t abc", std::nullopt, {"garden"}});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.query) + (c.state ? " in " + *c.state : ""));
    // A limit of 20 is above the number of rows, so it does not cut a result short.
    EXPECT_EQ(idea_titles(search_ideas(app, c.query, c.state, 20)), c.expected);
  }
}

// Chinese, Japanese and Korean put no blank between words, so the index holds whole phrases as
// one token; a word inside them is found by substring, every blank-separated piece required.
TEST_P(SearchIdeas, FindsWordsInsideChineseJapaneseAndKoreanText) {
  TestVault vault;
  auto& app = vault.app();
  app.fts_enabled = GetParam();
  put_idea(vault, "zh", "inbox", 0, "我喜欢编程");
  // put_idea uses the name for both id and title, so a separate update gives this row a Chinese
  // title while its id stays idea_zh.
  vault.column("UPDATE ideas SET title = '学习笔记' WHERE id = 'idea_zh'");
  put_idea(vault, "ja", "active", 1, "日本語を勉強しています。プログラミングが好き");
  put_idea(vault, "ko", "active", 2, "공부하기 좋은 날");
  put_idea(vault, "mixed", "review", 3, "RUST 是系统编程语言");
  // This row and the next differ only in "%_" against "x". Were the signs in "100%_完成" taken as
  // wildcards, the row loose would be found too.
  put_idea(vault, "wild", "review", 4, "进度100%_完成");
  put_idea(vault, "loose", "review", 5, "进度100x完成");
  put_idea(vault, "garden", "inbox", 6, "plain english garden");
  put_idea(vault, "trashed", "deleted", 7, "我喜欢编程", "NULL", 1, "NULL", "9");

  struct Case {
    const char* query;
    std::optional<std::string> state;
    Titles expected;
  };
  std::vector<Case> cases = {
      {"编程", std::nullopt, {"学习笔记", "mixed"}},
      {"喜欢", std::nullopt, {"学习笔记"}},
      {"我喜欢编程", std::nullopt, {"学习笔记"}},
      {"笔记", std::nullopt, {"学习笔记"}},
      {"笔记 喜欢", std::nullopt, {"学习笔记"}},
      {"  喜欢\u3000编程 ", std::nullopt, {"学习笔记"}},
      {"编程 咖啡", std::nullopt, {}},
      {"编程 OR 语言", std::nullopt, {"mixed"}},
      {"勉強", std::nullopt, {"ja"}},
      {"好き", std::nullopt, {"ja"}},
      {"プログラ", std::nullopt, {"ja"}},
      {"공부", std::nullopt, {"ko"}},
      {"좋은 날", std::nullopt, {"ko"}},
      {"rust 编程", std::nullopt, {"mixed"}},
      {"rust 咖啡", std::nullopt, {}},
      {"编*", std::nullopt, {"学习笔记", "mixed"}},
      {"100%_完成", std::nullopt, {"wild"}},
      {"编程", "review", {"mixed"}},
      {"编程", "wfstate_active", {}},
      {"喜欢 编程", "deleted", {"trashed"}},
      {"garden", std::nullopt, {"garden"}},
      {"garden", "inbox", {"garden"}},
  };
  // Every other text keeps its path: the index matches whole words, the fallback any substring.
  cases.push_back({"arden", std::nullopt, GetParam() ? Titles{} : Titles{"garden"}});
  // In this order the pair is also one substring of "plain english garden", so both paths find it;
  // reversed, only the index does.
  cases.push_back({"english garden", std::nullopt, {"garden"}});
  cases.push_back({"garden english", std::nullopt, GetParam() ? Titles{"garden"} : Titles{}});
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.query) + (c.state ? " in " + *c.state : ""));
    EXPECT_EQ(idea_titles(search_ideas(app, c.query, c.state, 20)), c.expected);
  }
}

TEST_P(SearchIdeas, ClampsTheLimit) {
  TestVault vault;
  auto& app = vault.app();
  app.fts_enabled = GetParam();
  // The counter runs from 0 to 119, which makes 120 matching rows, more than the largest result
  // allowed. Each id carries its sort_order, so the first row is known.
  vault.column("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 119) "
               "INSERT INTO ideas(id, title, body, workflow_state_id, sort_order, created_at, updated_at) "
               "SELECT printf('idea_%03d', i), 'same', '', 'wfstate_inbox', i, 1, 1 FROM n");
  struct Case {
    uint32_t limit;
    size_t rows;
  };
  // A limit of 0 is raised to 1 and anything above 100 is lowered to 100; 99 and 100 pass
  // unchanged on either side of that edge.
  for (const auto& c : std::vector<Case>{{0, 1}, {1, 1}, {99, 99}, {100, 100}, {250, 100}, {UINT32_MAX, 100}}) {
    SCOPED_TRACE(c.limit);
    auto found = search_ideas(app, "same", std::nullopt, c.limit);
    ASSERT_TRUE(found.ok()) << found.error().text();
    ASSERT_EQ(found->size(), c.rows);
    // The cut drops rows from the end of the sort order, so the front row stays the same at each
    // limit.
    EXPECT_EQ(found->front().id, IdeaId{"idea_000"});
  }
}

TEST_P(SearchIdeas, RefusesEmptyAndOverlongQueries) {
  TestVault vault;
  auto& app = vault.app();
  app.fts_enabled = GetParam();
  put_idea(vault, "cjk", "inbox", 0, std::string(600, 'x'));
  // Each of these characters takes three bytes in UTF-8, so 200 of them are 600 bytes: the limit
  // counts characters, not bytes.
  std::string cjk_200;
  for (int i = 0; i < 200; ++i) cjk_200 += "灵";

  // With its outer blanks the query has 202 characters; it is accepted because they are trimmed
  // before counting.
  auto accepted = search_ideas(app, "\u3000" + cjk_200 + " ", std::nullopt, 5);
  EXPECT_TRUE(accepted.ok()) << accepted.error().text();

  struct Case {
    std::string query;
    std::optional<std::string> state;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"", std::nullopt, "search query is empty"},
      {" \t\n\u3000", std::nullopt, "search query is empty"},
      {cjk_200 + "灵", std::nullopt, "search query exceeds 200 characters"},
      {"", "nowhere", "unknown state: nowhere"},  // the state is resolved before the text is looked at
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    auto refused = search_ideas(app, c.query, c.state, 5);
    ASSERT_FALSE(refused.ok());
    // In this table the only case with a state is the one whose state is unknown. That gives a
    // core error with a field and message, while the refusals of the text are plain errors.
    EXPECT_EQ(refused.error().is_core(), c.state.has_value());
    if (c.state) {
      EXPECT_EQ(refused.error().core()->second(), c.message);
    } else {
      EXPECT_EQ(refused.error().text(), c.message);
    }
  }
}

// A NUL in the query separates pieces as a blank does: it neither fails the index's parser nor
// cuts a LIKE pattern short (which made "\0" find everything).
TEST_P(SearchIdeas, ANulSeparatesPiecesAsABlankDoes) {
  using namespace std::string_literals;
  TestVault vault;
  auto& app = vault.app();
  app.fts_enabled = GetParam();
  put_idea(vault, "weather", "inbox", 0, "東京の天気");
  put_idea(vault, "garden", "inbox", 1, "plant abcdef seeds");
  put_idea(vault, "sale", "inbox", 2, "50% off!!! today");

  struct Case {
    // A std::string built with the s suffix keeps the NULs; a const char* would end at the first
    // one.
    std::string query;
    Titles expected;
  };
  // The NUL splits on both paths, so "seeds\0plant" finds garden even with LIKE, where the same
  // words joined by a blank are one substring and find nothing. "天気\0xyz" must find nothing: a
  // query cut at the NUL would return weather. In "50% off\0today" the first piece keeps its inner
  // blank.
  const std::vector<Case> cases = {
      {"天気\0xyz"s, {}},
      {"天気\0東京"s, {"weather"}},
      {"\0天気\0"s, {"weather"}},
      {"東京\0\0 天気"s, {"weather"}},
      {"abcdef\0xyz"s, {}},
      {"seeds\0plant"s, {"garden"}},
      {"\0seeds\0"s, {"garden"}},
      {"!!!\0???"s, {}},
      {"!!!\0today"s, {"sale"}},
      {"50% off\0today"s, {"sale"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.query));
    EXPECT_EQ(idea_titles(search_ideas(app, c.query, std::nullopt, 20)), c.expected);
  }
  // With no piece left between the separators the query counts as empty, and is not run as a
  // pattern that matches all rows.
  for (const std::string& blank : {"\0"s, "\0\0"s, " \0\u3000"s}) {
    SCOPED_TRACE(::testing::PrintToString(blank));
    auto refused = search_ideas(app, blank, std::nullopt, 20);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().text(), "search query is empty");
  }
  // The 201 letters alone are one over the limit, however the NULs around them are counted.
  auto overlong = search_ideas(app, "\0"s + std::string(201, 'q') + "\0"s, std::nullopt, 20);
  ASSERT_FALSE(overlong.ok());
  EXPECT_EQ(overlong.error().text(), "search query exceeds 200 characters");
}

INSTANTIATE_TEST_SUITE_P(FullTextAndFallback, SearchIdeas, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "FullText" : "Like"; });

TEST(SearchIdeasFullText, FindsIdeasMadeAndEditedThroughOperations) {
  TestVault vault;
  auto& app = vault.app();
  auto id = create_idea(app, "Solar kettle", "boils water with 灵感", std::nullopt, std::nullopt, std::nullopt);
  ASSERT_TRUE(id.ok());
  // The star works as a prefix only on the full-text path, so this test depends on TestVault
  // leaving app.fts_enabled on.
  EXPECT_EQ(idea_titles(search_ideas(app, "kett*", std::nullopt, 10)), Titles{"Solar kettle"});
  EXPECT_EQ(idea_titles(search_ideas(app, "灵感", std::nullopt, 10)), Titles{"Solar kettle"});
  ASSERT_TRUE(update_idea(app, IdeaId{*id}, std::string("Wind kettle"), std::nullopt, std::nullopt, std::nullopt).ok());
  // The old title's word must be gone after the edit; a stale index entry would still return the
  // idea here.
  EXPECT_EQ(idea_titles(search_ideas(app, "solar", std::nullopt, 10)), Titles{});
  EXPECT_EQ(idea_titles(search_ideas(app, "wind", std::nullopt, 10)), Titles{"Wind kettle"});
}

}  // namespace
}  // namespace lumeno::core
