/*
 * Scans the table from the front, so the first entry wins when names repeat.
 */
#include "desktop/runtime/command_spec.h"

namespace lumeno::desktop {

const CommandSpec* find_command(std::span<const CommandSpec> table, std::string_view name) {
  for (const CommandSpec& spec : table) {
    if (spec.name == name) return &spec;
  }
  return nullptr;
}

}  // namespace lumeno::desktop
