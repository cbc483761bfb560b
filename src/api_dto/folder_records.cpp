/*
 * Copies a folder into a JSON object of six keys; a top-level folder keeps its parent_id key, with
 * the value null.
 */
#include "api_dto/folder_records.h"

#include "api_dto/json_values.h"

namespace lumeno::core {

Json idea_folder_to_json(const IdeaFolder& folder) {
  Json out = Json::object();
  out["id"] = folder.id.value;
  out["name"] = folder.name;
  out["parent_id"] = json_or_null(folder.parent_id);
  out["sort_order"] = folder.sort_order;
  out["created_at"] = folder.created_at;
  out["updated_at"] = folder.updated_at;
  return out;
}

}  // namespace lumeno::core
