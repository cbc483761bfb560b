// The voting records the core hands out: a Perspective (a weighted point of view under which
// ideas are scored) and a Vote (one score with the name of its perspective), with their JSON.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/ids.h"
#include "core/json_text.h"

namespace lumeno::core {

struct Perspective {
  std::string id;
  std::string name;
  std::optional<std::string> description;
  double weight = 1.0;  // written as null when it is not finite
  bool is_active = true;
  int64_t created_at = 0;
};

struct Vote {
  std::string id;
  IdeaId idea_id;
  std::string perspective_id;
  std::string perspective_name;
  int64_t score = 0;
  std::optional<std::string> reason;
  std::string voter;
  int64_t created_at = 0;
};

Json perspective_to_json(const Perspective& perspective);
Json vote_to_json(const Vote& vote);

}  // namespace lumeno::core
