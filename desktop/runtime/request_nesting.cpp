/*
 * Turns the core's nesting check on the raw text into a Status, success being the default one.
 */
#include "desktop/runtime/request_nesting.h"

#include "core/json_text.h"

namespace lumeno::desktop {

core::Status check_request_nesting(std::string_view text) {
  if (core::json_nesting_exceeds_limit(text)) return core::plain("request is not valid JSON: recursion limit exceeded");
  return {};
}

}  // namespace lumeno::desktop
