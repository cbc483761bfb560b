// AgentProposalItem, one entry of the agent-proposal listing: a proposal file as the page
// sees it. It is built straight into JSON from the file's name, its parsed document and the
// error met while reading it; the document's own members are looked up leniently, so a file
// of any shape can be listed.
#pragma once

#include <optional>
#include <string>

#include "core/json_text.h"

namespace lumeno::core {

struct AgentProposalItem {
  std::string file;                  // the file name, already made valid UTF-8
  Json document = Json::object();    // the parsed file, or {} when it did not parse
  std::optional<std::string> error;  // e.g. "invalid proposal json: {reader's message}"
};

Json agent_proposal_to_json(const std::string& file, const Json& document, const std::optional<std::string>& error);
Json agent_proposal_to_json(const AgentProposalItem& item);

}  // namespace lumeno::core
