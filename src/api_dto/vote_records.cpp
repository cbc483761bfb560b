/*
 * Copies perspectives and the votes cast under them into JSON objects, with null for an absent
 * description or reason.
 */
#include "api_dto/vote_records.h"

#include "api_dto/json_values.h"

namespace lumeno::core {

Json perspective_to_json(const Perspective& perspective) {
  Json out = Json::object();
  out["id"] = perspective.id;
  out["name"] = perspective.name;
  out["description"] = json_or_null(perspective.description);
  // JSON has no form for NaN or infinity, so such a weight is written as null, while 0.5 stays
  // 0.5.
  out["weight"] = finite_or_null(perspective.weight);
  out["is_active"] = perspective.is_active;
  out["created_at"] = perspective.created_at;
  return out;
}

Json vote_to_json(const Vote& vote) {
  Json out = Json::object();
  out["id"] = vote.id;
  // The idea's id is a typed id and gives its text through value; the perspective's id is assigned
  // directly.
  out["idea_id"] = vote.idea_id.value;
  out["perspective_id"] = vote.perspective_id;
  out["perspective_name"] = vote.perspective_name;
  out["score"] = vote.score;
  out["reason"] = json_or_null(vote.reason);
  out["voter"] = vote.voter;
  out["created_at"] = vote.created_at;
  return out;
}

}  // namespace lumeno::core
