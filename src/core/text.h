// Text helpers every concern shares: UTF-8 checks and repair, lengths counted in Unicode
// scalar values, and trimming by the Unicode White_Space property.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lumeno::core {

bool is_valid_utf8(std::string_view bytes);

// The bytes with every ill-formed sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// Decodes valid UTF-8 into scalar values (ill-formed bytes become U+FFFD).
std::vector<char32_t> utf8_decode(std::string_view text);
void utf8_append(std::string& out, char32_t scalar);

size_t scalar_count(std::string_view text);

bool is_unicode_whitespace(char32_t scalar);
std::string_view trim_unicode_whitespace(std::string_view text);
// The text without the scalars that `drop` picks at either end.
std::string_view trim_scalars(std::string_view text, bool (*drop)(char32_t));
// True when nothing is left after trimming Unicode white space.
bool is_blank(std::string_view text);

}  // namespace lumeno::core
