#include "desktop/platform/version_compare.h"

#include <cstdint>
#include <limits>
#include <vector>

namespace lumeno::desktop {
namespace {

// The value of the piece's leading ASCII digits; 0 when there are none or they overflow.
uint64_t piece_number(std::string_view piece) {
  constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
  uint64_t value = 0;
  for (char c : piece) {
    if (c < '0' || c > '9') break;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    if (value > (kMax - digit) / 10) return 0;
    value = value * 10 + digit;
  }
  return value;
}

std::vector<uint64_t> version_numbers(std::string_view text) {
  while (!text.empty() && text.front() == 'v') text.remove_prefix(1);
  std::vector<uint64_t> numbers;
  for (;;) {
    const size_t dot = text.find('.');
    numbers.push_back(piece_number(text.substr(0, dot)));
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  return numbers;
}

}  // namespace

bool is_newer_version(std::string_view candidate, std::string_view reference) {
  // Lexicographic order on the lists: the first difference decides, a prefix is the lesser.
  return version_numbers(candidate) > version_numbers(reference);
}

}  // namespace lumeno::desktop
