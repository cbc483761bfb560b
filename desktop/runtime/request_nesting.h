// Call texts from outside the program (lumeno-cmdhost's request lines, the window's bridge
// messages) are refused before they are parsed when they nest arrays and objects deeper than
// JSON documents may be here: copying or writing such a tree recurses once per level, and a
// message of a few hundred kilobytes would run the stack out and end the program.
#pragma once

#include <string_view>

#include "core/result.h"

namespace lumeno::desktop {

// "request is not valid JSON: recursion limit exceeded" for a text nested deeper than
// core::kMaxJsonNesting; brackets inside strings do not count.
core::Status check_request_nesting(std::string_view text);

}  // namespace lumeno::desktop
