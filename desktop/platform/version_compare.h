// Version comparison for the update check. Versions are dotted lists of numbers with an
// optional leading "v" ("v1.10.2"); a piece's non-digit tail ("0-beta", "rc1") is ignored and a
// piece without leading digits counts as 0, so any text compares without failing.
#pragma once

#include <string_view>

namespace lumeno::desktop {

// True only when `candidate` is a greater version than `reference`. Pieces are compared in
// order; when one list is a prefix of the other, the longer is the greater (1.1.0 > 1.1).
bool is_newer_version(std::string_view candidate, std::string_view reference);

}  // namespace lumeno::desktop
