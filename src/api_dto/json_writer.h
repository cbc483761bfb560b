// Compact JSON written straight to text, for answers too long to be worth building as a tree
// first (hundreds of records). What it writes is byte for byte what compact_json writes for
// the same tree: no blanks, strings escaped the same way, non-ASCII left as UTF-8. Keys are
// written by the caller, in sorted byte order like every object of this system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace lumeno::core {

// A JSON value already written as compact text.
struct JsonText {
  std::string text;
};

void append_json_string(std::string& out, std::string_view text);
void append_json_integer(std::string& out, int64_t value);
// The text as append_json_string writes it, or null when there is none.
void append_json_string_or_null(std::string& out, std::optional<std::string_view> text);

// The same, written at `out`, which has room for the bound; both return the end of what they
// wrote. For writers that know a whole record's bound and fill it without a check per piece.
constexpr size_t json_string_bound(size_t bytes) { return 6 * bytes + 2; }  // "\u00XX" per byte, quotes
inline constexpr size_t kJsonIntegerBound = 20;                           // "-9223372036854775808"
char* write_json_string(char* out, std::string_view text);
char* write_json_integer(char* out, int64_t value);

// A piece of text known when the program is built, such as a key with its quotes and colon.
template <size_t N>
char* write_literal(char* out, const char (&text)[N]) {
  std::memcpy(out, text, N - 1);
  return out + (N - 1);
}

}  // namespace lumeno::core
