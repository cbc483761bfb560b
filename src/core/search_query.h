// Turning a user's search text into what the idea search binds: an FTS5 query made only of
// quoted strings (so no operator of the user's ever reaches FTS5), or a LIKE pattern that
// matches the text literally. Used by the idea search.
#pragma once

#include <string>
#include <string_view>

namespace lumeno::core {

// Longest search text accepted, in Unicode scalar values after trimming.
inline constexpr size_t kMaxSearchQueryChars = 200;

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

}  // namespace lumeno::core
