// The manual order that ideas, todos and folders share: a reorder gives the i-th id of its list
// sort position i, all under one time stamp, and logs the ids in that order. Used by the three
// reorder operations, inside their transactions, once every id has been checked.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/app.h"
#include "core/db.h"
#include "core/ids.h"
#include "core/json_text.h"
#include "core/result.h"

namespace lumeno::core {

// set_order is the table's "UPDATE … SET sort_order = ?1, updated_at = ?2 WHERE id = ?3".
// Returns the ids as the JSON array that the reorder's log payload carries.
template <class Tag>
Result<Json> write_manual_order(App& app, std::string_view set_order, const std::vector<PrefixedId<Tag>>& ids) {
  int64_t now = TRY(now_ms());
  auto update = TRY(app.db->prepare(set_order));
  Json listed = Json::array();
  for (size_t i = 0; i < ids.size(); ++i) {
    TRY(update.reset());
    update.bind(1, static_cast<int64_t>(i)).bind(2, now).bind(3, ids[i].str());
    TRY(update.run());
    listed.push_back(ids[i].str());
  }
  return listed;
}

}  // namespace lumeno::core
