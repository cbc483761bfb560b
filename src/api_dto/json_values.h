// The value forms that every record writer shares: absent optionals become null, ids their
// text, and floats that JSON cannot hold become null rather than invalid text.
#pragma once

#include <cmath>
#include <optional>

#include "core/ids.h"
#include "core/json_text.h"

namespace lumeno::core {

template <class T>
Json json_or_null(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

template <class Tag>
Json json_or_null(const std::optional<PrefixedId<Tag>>& id) {
  return id ? Json(id->value) : Json(nullptr);
}

inline Json finite_or_null(double value) { return std::isfinite(value) ? Json(value) : Json(nullptr); }

}  // namespace lumeno::core
