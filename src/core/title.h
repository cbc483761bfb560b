// The one check that every title and name passes before it is stored: the titles of ideas,
// todos and calendar events and the names of folders and perspectives. Its refusals always
// name the field "title", whichever of them is checked.
#pragma once

#include <cstddef>
#include <string_view>

#include "core/result.h"

namespace lumeno::core {

inline constexpr size_t kMaxTitleScalars = 200;

// Refuses a text that is empty after trimming Unicode white space, then one longer than 200
// Unicode scalar values counted on the untrimmed text. The caller decides whether to store
// the text trimmed.
Status validate_title(std::string_view text);

}  // namespace lumeno::core
