// Turning a user's search text into what the idea search binds: an FTS5 query made only of
// quoted strings (so no operator of the user's ever reaches FTS5), or LIKE patterns that match
// the text literally. Used by the idea search.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lumeno::core {

// Longest search text accepted, in Unicode scalar values after trimming.
inline constexpr size_t kMaxSearchQueryChars = 200;

// What separates the pieces of a search text, and is trimmed from its ends: Unicode white
// space, and U+0000, at which the index's query parser and SQLite's LIKE would both take the
// text to end.
bool is_search_separator(char32_t scalar);

// The search text without separators at either end.
std::string_view trim_search_query(std::string_view query);

// False for the FTS5 operator words (OR, AND, NOT, NEAR in any ASCII case) and for a piece
// without a single letter or digit (ASCII, or Unicode Alphabetic or Numeric).
bool is_searchable_token(std::string_view token);

// One searchable piece as an FTS5 string: quoted, inner quotes doubled, trailing "*" moved
// outside the quotes as a prefix query.
std::string fts_query_token(std::string_view token);

// The FTS5 query for an already trimmed search text: its searchable pieces, written by
// fts_query_token and joined by one blank (an implicit AND). Empty when no piece survives.
std::string fts_query(std::string_view trimmed_query);

// The LIKE pattern (for ESCAPE '\') matching the text anywhere, with "\", "%" and "_"
// taken literally.
std::string like_pattern(std::string_view trimmed_query);

// The substring search of the whole trimmed text, blanks and operator words included: its
// like_pattern, or with U+0000 inside it one pattern per part between them (each trimmed),
// every one required.
std::vector<std::string> whole_text_like_patterns(std::string_view trimmed_query);

// True when the text holds a Han ideograph, kana or hangul. These scripts put no blank between
// words, and the index's tokenizer splits only at blanks and punctuation, so a whole sentence
// is one token there and a word inside it can only be found by a substring search.
bool holds_unspaced_script(std::string_view text);

// The substring search of an already trimmed text: one LIKE pattern per piece that fts_query
// keeps, its trailing "*" dropped (a substring already matches every word it begins), each
// escaped as like_pattern. Every pattern must match the title or the body, as the FTS5 query
// joins its pieces. Empty when no piece survives.
std::vector<std::string> like_patterns(std::string_view trimmed_query);

}  // namespace lumeno::core
