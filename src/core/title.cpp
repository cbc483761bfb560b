/*
 * Tests for blankness before length, so 300 spaces are refused as empty and never reach the
 * 200-scalar limit.
 */
#include "core/title.h"

#include "core/core_error.h"
#include "core/text.h"

namespace lumeno::core {

Status validate_title(std::string_view text) {
  if (is_blank(text)) return CoreError::validation("title", "title cannot be empty");
  if (scalar_count(text) > kMaxTitleScalars) return CoreError::validation("title", "title exceeds 200 characters");
  return {};
}

}  // namespace lumeno::core
