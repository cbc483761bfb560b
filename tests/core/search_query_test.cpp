/*
 * Pins down how typed search text becomes a full-text query or a set of LIKE patterns. The text is
 * split into pieces at blanks, pieces that can't be searched are dropped, and the rest is quoted
 * for FTS5 or escaped for LIKE, so that of the query syntax only a trailing star keeps its effect.
 * Other functions keep the text as typed, or tell whether it holds a script written without
 * spaces. The last test passes one trimmed text through both routes.
 */
#include "core/search_query.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumeno::core {
namespace {

// A token needs at least one letter or number of any script, so "½" passes and "—" doesn't. The
// operator words are refused in any letter case, but only as the whole token: "ORR" and "NEAR/3"
// pass.
TEST(SearchQuery, SearchableTokens) {
  struct Case {
    const char* token;
    bool searchable;
  };
  const std::vector<Case> cases = {
      {"OR", false},     {"or", false},      {"Or", false},    {"AND", false},   {"and", false},
      {"NOT", false},    {"not", false},     {"NEAR", false},  {"near", false},  {"NEAR/3", true},
      {"orbit", true},   {"ORR", true},      {"!!!", false},   {"*", false},     {"\"", false},
      {"-", false},      {"a", true},        {"7", true},      {"abc*", true},   {"*abc", true},
      {"灵感", true},    {"ÉTÉ", true},      {"٣", true},      {"Ⅻ", true},      {"½", true},
      {"αβγ", true},     {"—", false},       {"🙂", false},    {"…", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.token);
    EXPECT_EQ(is_searchable_token(c.token), c.searchable);
  }
}

TEST(SearchQuery, TokensBecomeQuotedStringsWithPrefixStar) {
  struct Case {
    const char* token;
    const char* written;
  };
  // Trailing stars shrink to one outside the quotes, where FTS5 reads it as a prefix search; a
  // star elsewhere stays inside as plain text. A quote is doubled, so say"hi" becomes "say""hi""".
  const std::vector<Case> cases = {
      {"abc", "\"abc\""},
      {"abc*", "\"abc\"*"},
      {"abc***", "\"abc\"*"},
      {"*abc", "\"*abc\""},
      {"a*b", "\"a*b\""},
      {"say\"hi\"", "\"say\"\"hi\"\"\""},
      {"NEAR/3", "\"NEAR/3\""},
      {"x:y(z)^", "\"x:y(z)^\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.token);
    EXPECT_EQ(fts_query_token(c.token), c.written);
  }
}

TEST(SearchQuery, QueryKeepsOnlySearchablePiecesInOrder) {
  struct Case {
    const char* query;
    const char* fts;
  };
  // OR is dropped, not obeyed, and FTS5 requires all strings that stand side by side, so "alpha OR
  // beta" asks for both words. The wide space U+3000 separates like a blank. If no piece is left
  // the query is empty.
  const std::vector<Case> cases = {
      {"alpha beta", "\"alpha\" \"beta\""},
      {"alpha OR beta", "\"alpha\" \"beta\""},
      {"alpha\t \u3000beta*", "\"alpha\" \"beta\"*"},
      {"and OR not", ""},
      {"!!! ???", ""},
      {"near NEAR/3 orbit", "\"NEAR/3\" \"orbit\""},
      {"灵感 笔记", "\"灵感\" \"笔记\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(fts_query(c.query), c.fts);
  }
}

TEST(SearchQuery, LikePatternEscapesWildcardsAndBackslash) {
  struct Case {
    const char* query;
    const char* pattern;
  };
  const std::vector<Case> cases = {
      {"plain", "%plain%"},
      {"50%_off", "%50\\%\\_off%"},
      {"a\\b", "%a\\\\b%"},
      {"\\%", "%\\\\\\%%"},
      {"and OR not", "%and OR not%"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(like_pattern(c.query), c.pattern);
  }
}

TEST(SearchQuery, UnspacedScriptsAreHanKanaAndHangul) {
  struct Case {
    const char* text;
    bool unspaced;
  };
  // One such character is enough, wherever it stands, as in "rust!编". Punctuation of these scripts
  // and full-width Latin letters don't count.
  const std::vector<Case> cases = {
      {"我喜欢编程", true},   {"々", true},          {"ひらがな", true},    {"カタカナ", true},
      {"ｶﾀｶﾅ", true},         {"공부하기", true},    {"Rust 编程", true},   {"rust!编", true},
      {"plain english", false}, {"。、「」", false},    {"ＡＢＣ１", false},
      {"ÉTÉ αβγ", false},      {"🙂 …", false},       {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(holds_unspaced_script(c.text), c.unspaced);
  }
}

TEST(SearchQuery, LikePatternsKeepTheSearchablePiecesEscaped) {
  struct Case {
    const char* query;
    std::vector<std::string> patterns;
  };
  // Pieces are chosen as for the full-text query. A trailing star is dropped because the pattern
  // is open at both ends anyway, while a leading one is searched for literally. If no piece is
  // left the list is empty.
  const std::vector<Case> cases = {
      {"编程", {"%编程%"}},
      {"喜欢 编程", {"%喜欢%", "%编程%"}},
      {"喜欢\u3000\t编程", {"%喜欢%", "%编程%"}},
      {"编**", {"%编%"}},
      {"*编", {"%*编%"}},
      {"编程 OR and 语言 !!!", {"%编程%", "%语言%"}},
      {"100%_完成 a\\b", {"%100\\%\\_完成%", "%a\\\\b%"}},
      {"and !!!", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(like_patterns(c.query), c.patterns);
  }
}

// A NUL ends the text for the index's query parser and for SQLite's LIKE, so it separates
// pieces as a blank does and never reaches either of them.
TEST(SearchQuery, ANulSeparatesPiecesAsABlankDoes) {
  using namespace std::string_literals;
  struct Case {
    // std::string, not const char*, which would end at the first NUL.
    std::string query;
    std::string trimmed;
    std::string fts;
    std::vector<std::string> pieces;  // like_patterns
    std::vector<std::string> whole;   // whole_text_like_patterns
  };
  // The s suffix keeps the NULs in the literal. The whole-text patterns split at NULs only: "50%
  // off", NUL, "and OR" keeps both parts entire, while the piecewise patterns break "50% off" in
  // two and drop "and OR". Likewise "def*" keeps its star only in the whole-text form.
  const std::vector<Case> cases = {
      {"\0"s, "", "", {}, {}},
      {" \0\t\0"s, "", "", {}, {}},
      {"\0abc\0"s, "abc", "\"abc\"", {"%abc%"}, {"%abc%"}},
      {"天気\0xyz"s, "天気\0xyz"s, "\"天気\" \"xyz\"", {"%天気%", "%xyz%"}, {"%天気%", "%xyz%"}},
      {"abc\0\0 def*"s, "abc\0\0 def*"s, "\"abc\" \"def\"*", {"%abc%", "%def%"}, {"%abc%", "%def*%"}},
      {"50% off\0and OR\0!!!"s, "50% off\0and OR\0!!!"s, "\"50%\" \"off\"", {"%50\\%%", "%off%"},
       {"%50\\% off%", "%and OR%", "%!!!%"}},
      {"plain text", "plain text", "\"plain\" \"text\"", {"%plain%", "%text%"}, {"%plain text%"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.query));
    // A view into c.query, so the case must outlive it.
    std::string_view trimmed = trim_search_query(c.query);
    EXPECT_EQ(trimmed, c.trimmed);
    EXPECT_EQ(fts_query(trimmed), c.fts);
    EXPECT_EQ(like_patterns(trimmed), c.pieces);
    EXPECT_EQ(whole_text_like_patterns(trimmed), c.whole);
  }
}

}  // namespace
}  // namespace lumeno::core
