// Compact JSON written straight to text, for answers too long to be worth building as a tree
// first (hundreds of records). What it writes is byte for byte what compact_json writes for
// the same tree: no blanks, strings escaped the same way, non-ASCII left as UTF-8. Keys are
// written by the caller, in sorted byte order like every object of this system.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lumeno::core {

// A JSON value already written as compact text.
struct JsonText {
  std::string text;
};

void append_json_string(std::string& out, std::string_view text);
void append_json_integer(std::string& out, int64_t value);

}  // namespace lumeno::core
