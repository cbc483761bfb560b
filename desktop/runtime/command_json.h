// Small builders for the JSON answers of the commands: a list of records becomes an array in
// the order the core returned it, each row through its record writer.
#pragma once

#include <vector>

#include "core/json_text.h"

namespace lumeno::desktop {

template <class Row, class Writer>
core::Json json_array(const std::vector<Row>& rows, Writer&& write) {
  core::Json array = core::Json::array();
  for (const Row& row : rows) array.push_back(write(row));
  return array;
}

}  // namespace lumeno::desktop
