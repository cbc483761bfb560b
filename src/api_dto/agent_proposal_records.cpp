/*
 * Turns a proposal document of any shape into one flat JSON object, picking out the members that
 * have the expected type and keeping the whole document beside them under "raw".
 */
#include "api_dto/agent_proposal_records.h"

#include "api_dto/json_values.h"

namespace lumeno::core {

namespace {

// The member when the document is an object holding it as a string, else null.
Json string_member_or_null(const Json& document, const char* key) {
  if (!document.is_object()) return nullptr;
  auto it = document.find(key);
  // A title of 5 gives null here, yet can still be read in "raw".
  if (it == document.end() || !it->is_string()) return nullptr;
  return *it;
}

}  // namespace

Json agent_proposal_to_json(const std::string& file, const Json& document, const std::optional<std::string>& error) {
  // Only a real boolean false lifts the review: a missing member, the string "false" or a document
  // that is an array leaves it true.
  bool requires_review = true;
  if (document.is_object()) {
    auto it = document.find("requires_review");
    if (it != document.end() && it->is_boolean()) requires_review = it->get<bool>();
  }
  Json out = Json::object();
  out["file"] = file;
  out["type"] = string_member_or_null(document, "type");
  out["title"] = string_member_or_null(document, "title");
  out["body"] = string_member_or_null(document, "body");
  out["requires_review"] = requires_review;
  out["error"] = json_or_null(error);
  out["raw"] = document;
  return out;
}

Json agent_proposal_to_json(const AgentProposalItem& item) {
  return agent_proposal_to_json(item.file, item.document, item.error);
}

}  // namespace lumeno::core
