// Long texts for the tests of length limits.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lumeno::testing {

// `unit` written `times` times in a row.
inline std::string repeat(std::string_view unit, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += unit;
  return out;
}

}  // namespace lumeno::testing
