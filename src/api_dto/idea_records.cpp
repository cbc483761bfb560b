#include "api_dto/idea_records.h"

#include "api_dto/json_values.h"

namespace lumeno::core {

Json idea_to_json(const Idea& idea) {
  Json out = Json::object();
  out["id"] = idea.id.value;
  out["title"] = idea.title;
  out["body"] = idea.body;
  out["workflow_state_id"] = idea.workflow_state_id;
  out["priority"] = idea.priority;
  out["source"] = json_or_null(idea.source);
  out["folder_id"] = json_or_null(idea.folder_id);
  out["sort_order"] = idea.sort_order;
  out["created_at"] = idea.created_at;
  out["updated_at"] = idea.updated_at;
  out["archived_at"] = json_or_null(idea.archived_at);
  out["deleted_at"] = json_or_null(idea.deleted_at);
  return out;
}

Json idea_summary_to_json(const IdeaSummary& summary) {
  Json out = Json::object();
  out["id"] = summary.id.value;
  out["title"] = summary.title;
  out["workflow_state_id"] = summary.workflow_state_id;
  out["folder_id"] = json_or_null(summary.folder_id);
  out["sort_order"] = summary.sort_order;
  out["created_at"] = summary.created_at;
  out["updated_at"] = summary.updated_at;
  return out;
}

// The keys of idea_summary_to_json, in the order its object writes them.
void IdeaSummariesText::add(const IdeaSummary& summary) {
  std::string& out = text_;
  if (out.size() > 1) out.push_back(',');
  out += "{\"created_at\":";
  append_json_integer(out, summary.created_at);
  out += ",\"folder_id\":";
  if (summary.folder_id) {
    append_json_string(out, summary.folder_id->value);
  } else {
    out += "null";
  }
  out += ",\"id\":";
  append_json_string(out, summary.id.value);
  out += ",\"sort_order\":";
  append_json_integer(out, summary.sort_order);
  out += ",\"title\":";
  append_json_string(out, summary.title);
  out += ",\"updated_at\":";
  append_json_integer(out, summary.updated_at);
  out += ",\"workflow_state_id\":";
  append_json_string(out, summary.workflow_state_id);
  out += "}";
}

JsonText IdeaSummariesText::finish() && {
  text_.push_back(']');
  return JsonText{std::move(text_)};
}

Json trash_entry_to_json(const TrashEntry& entry) {
  Json out = Json::object();
  out["id"] = entry.id.value;
  out["title"] = entry.title;
  out["body"] = entry.body;
  out["deleted_at"] = entry.deleted_at;
  out["previous_workflow_state_id"] = json_or_null(entry.previous_workflow_state_id);
  out["created_at"] = entry.created_at;
  out["updated_at"] = entry.updated_at;
  return out;
}

}  // namespace lumeno::core
