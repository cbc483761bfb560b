// The default workflow a new vault starts with: seven states, fourteen transitions and a
// restore transition out of the trash into every state that is neither entry nor system.
#pragma once

#include <sqlite3.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace lumeno::core {

struct SeedState {
  std::string_view slug;
  std::string_view name;
  std::string_view color;
  std::vector<std::string> role_flags;
  double x, y, width, height;
  int64_t sort_order;
};

struct SeedTransition {
  std::string_view from;
  std::string_view to;
  const char* decision_type;  // null for none
  bool draggable;
};

const std::vector<SeedState>& default_workflow_states();
const std::vector<SeedTransition>& default_workflow_transitions();

// Writes the default workflow unless a workflow "default" already exists.
Status seed_default_workflow(sqlite3* conn);

// The stored form of a role-flag list: a compact JSON array of strings.
std::string role_flags_to_json(const std::vector<std::string>& flags);

}  // namespace lumeno::core
