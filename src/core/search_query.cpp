/*
 * Two routes lead from a trimmed search text to what SQL binds. fts_query and like_patterns both
 * start from searchable_pieces, so they agree on which words count, while whole_text_like_patterns
 * skips that filter and cuts only at U+0000. The functions that take trimmed_query rely on the
 * caller having run trim_search_query. Quoting and escaping come last, once the text is split, so
 * an added character is never taken for part of the user's text.
 */
#include "core/search_query.h"

#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <vector>

#include "core/text.h"

namespace lumeno::core {

namespace {

bool is_ascii_alnum(char32_t c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Numeric is taken as the general categories Nd, Nl and No.
bool is_unicode_alnum(char32_t c) {
  if (is_ascii_alnum(c)) return true;
  auto cp = static_cast<UChar32>(c);
  if (u_hasBinaryProperty(cp, UCHAR_ALPHABETIC)) return true;
  int8_t category = u_charType(cp);
  return category == U_DECIMAL_DIGIT_NUMBER || category == U_LETTER_NUMBER || category == U_OTHER_NUMBER;
}

// Only the bytes a to z change, so multi-byte UTF-8 passes through as it is.
std::string ascii_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// Splits at runs of separators; no empty pieces.
std::vector<std::string> split_at_separators(std::string_view text) {
  std::vector<std::string> pieces;
  std::string piece;
  // Malformed bytes arrive here as U+FFFD, so the pieces are valid UTF-8 even when the text is
  // not.
  for (char32_t c : utf8_decode(text)) {
    if (!is_search_separator(c)) {
      utf8_append(piece, c);
    } else if (!piece.empty()) {
      pieces.push_back(std::move(piece));
      // A moved-from string has no specified content; clearing it makes it empty again before the
      // next piece.
      piece.clear();
    }
  }
  if (!piece.empty()) pieces.push_back(std::move(piece));
  return pieces;
}

// The pieces that reach a search: the operator words and punctuation-only pieces dropped.
std::vector<std::string> searchable_pieces(std::string_view trimmed_query) {
  std::vector<std::string> pieces = split_at_separators(trimmed_query);
  // The test sees a piece with its trailing "*" still on: "or" is dropped, but "or*" is kept and
  // becomes the prefix query "or"*.
  std::erase_if(pieces, [](const std::string& piece) { return !is_searchable_token(piece); });
  return pieces;
}

}  // namespace

bool is_search_separator(char32_t scalar) { return scalar == 0 || is_unicode_whitespace(scalar); }

std::string_view trim_search_query(std::string_view query) { return trim_scalars(query, is_search_separator); }

bool is_searchable_token(std::string_view token) {
  std::string upper = ascii_upper(token);
  if (upper == "OR" || upper == "AND" || upper == "NOT" || upper == "NEAR") return false;
  for (char32_t c : utf8_decode(token)) {
    if (is_unicode_alnum(c)) return true;
  }
  return false;
}

std::string fts_query_token(std::string_view token) {
  bool prefix = token.ends_with('*');
  while (token.ends_with('*')) token.remove_suffix(1);
  // For example, say"hi* becomes "say""hi"* with the star outside the closing quote.
  std::string out = "\"";
  for (char c : token) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  if (prefix && !token.empty()) out += '*';
  return out;
}

std::string fts_query(std::string_view trimmed_query) {
  std::string out;
  for (const std::string& piece : searchable_pieces(trimmed_query)) {
    if (!out.empty()) out += ' ';
    out += fts_query_token(piece);
  }
  return out;
}

std::string like_pattern(std::string_view trimmed_query) {
  std::string out = "%";
  for (char c : trimmed_query) {
    // The backslash must be escaped too, or one typed by the user would escape the character after
    // it: 50%_a becomes %50\%\_a%.
    if (c == '\\' || c == '%' || c == '_') out += '\\';
    out += c;
  }
  out += '%';
  return out;
}

std::vector<std::string> whole_text_like_patterns(std::string_view trimmed_query) {
  std::vector<std::string> patterns;
  size_t begin = 0;
  while (begin <= trimmed_query.size()) {
    // npos is the largest size_t, so the minimum turns "no further U+0000" into the end of the
    // text; begin then becomes size + 1 and the loop ends.
    size_t end = std::min(trimmed_query.find('\0', begin), trimmed_query.size());
    std::string_view part = trim_search_query(trimmed_query.substr(begin, end - begin));
    if (!part.empty()) patterns.push_back(like_pattern(part));
    begin = end + 1;
  }
  return patterns;
}

bool holds_unspaced_script(std::string_view text) {
  for (char32_t c : utf8_decode(text)) {
    UErrorCode status = U_ZERO_ERROR;
    UScriptCode script = uscript_getScript(static_cast<UChar32>(c), &status);
    if (U_FAILURE(status)) continue;
    if (script == USCRIPT_HAN || script == USCRIPT_HIRAGANA || script == USCRIPT_KATAKANA ||
        script == USCRIPT_HANGUL) {
      return true;
    }
  }
  return false;
}

std::vector<std::string> like_patterns(std::string_view trimmed_query) {
  std::vector<std::string> patterns;
  // The returned vector lives until the loop ends, which keeps these views valid. Each piece holds
  // a letter or digit, so dropping its stars cannot leave it empty and produce the match-all
  // pattern "%%".
  for (std::string_view piece : searchable_pieces(trimmed_query)) {
    while (piece.ends_with('*')) piece.remove_suffix(1);
    patterns.push_back(like_pattern(piece));
  }
  return patterns;
}

}  // namespace lumeno::core
