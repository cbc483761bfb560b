// A folder path of an exact length, for the tests of paths near SQLite's limit on a database's
// path: below `base`, made of names a file system takes (at most 200 bytes each).
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>

namespace lumeno::testing {

inline std::filesystem::path path_of_length(const std::filesystem::path& base, size_t length) {
  std::string path = base.string();
  char letter = 'a';
  while (path.size() < length) {
    size_t left = length - path.size() - 1;  // after the separator
    size_t name = std::min<size_t>(200, left);
    // A name of one byte is still a name, but none of no bytes: never leave only a separator.
    if (left - name == 1) --name;
    // Appended piece by piece: g++ 12 at -O3 takes "/" + a temporary string for an overflow.
    path += '/';
    path.append(name, letter);
    letter = letter == 'z' ? 'a' : static_cast<char>(letter + 1);
  }
  return path;
}

}  // namespace lumeno::testing
