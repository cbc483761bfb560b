/*
 * Turns workflow records into JSON and JSON arguments back into records. The writers fill an
 * object key by key, and the one for a whole definition calls the other two for its elements.
 * Reading is driven by a field table per record: read_record picks the object or the array reader
 * by the JSON type, and that reader calls the table's function for a field, which checks the value
 * and stores it in a fresh record. The first refusal ends the read, so a caller gets a complete
 * record or an error. The tables are built once and only read afterwards.
 */
#include "api_dto/workflow_json.h"

#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>

#include "api_dto/json_values.h"

namespace lumeno::core {

Json serialize_workflow_state(const WorkflowState& state) {
  Json out = Json::object();
  out["id"] = state.id;
  out["workflow_id"] = state.workflow_id;
  out["slug"] = json_or_null(state.slug);
  out["name"] = state.name;
  out["color"] = state.color;
  // Stored as floats, so written as floats: 220 comes out as 220.0.
  out["x"] = Json(state.x);
  out["y"] = Json(state.y);
  out["width"] = Json(state.width);
  out["height"] = Json(state.height);
  out["role_flags"] = Json(state.role_flags);
  out["sort_order"] = state.sort_order;
  out["created_at"] = state.created_at;
  out["updated_at"] = state.updated_at;
  return out;
}

Json serialize_workflow_transition(const WorkflowTransition& transition) {
  Json out = Json::object();
  out["id"] = transition.id;
  out["workflow_id"] = transition.workflow_id;
  out["from_state_id"] = transition.from_state_id;
  out["to_state_id"] = transition.to_state_id;
  out["tier"] = transition.tier;
  out["decision_type"] = json_or_null(transition.decision_type);
  out["requires_reason"] = transition.requires_reason;
  out["requires_review"] = transition.requires_review;
  out["draggable"] = transition.draggable;
  return out;
}

// Transitions name their states by id only; nothing here checks that those ids occur among
// `states`. Both arrays keep the order of the definition's vectors, and an empty vector is written
// as `[]`.
Json serialize_workflow_definition(const WorkflowDefinition& definition) {
  Json states = Json::array();
  for (const auto& state : definition.states) states.push_back(serialize_workflow_state(state));
  Json transitions = Json::array();
  for (const auto& transition : definition.transitions) transitions.push_back(serialize_workflow_transition(transition));
  Json out = Json::object();
  out["workflow_id"] = definition.workflow_id;
  out["states"] = std::move(states);
  out["transitions"] = std::move(transitions);
  return out;
}

namespace {

// How a value that was found is named in a refusal.
std::string describe(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    // The JSON library holds integers in two kinds, a parsed 5 as unsigned and a parsed -5 as
    // signed, so both kinds share one wording.
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return "integer `" + value.dump() + "`";
    case Json::value_t::number_float:
      return "floating point `" + value.dump() + "`";
    case Json::value_t::string:
      return "string " + compact_json(value);
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    default:
      return "unknown value";
  }
}

Error invalid_type(const Json& value, std::string_view expected) {
  return plain("invalid type: " + describe(value) + ", expected " + std::string(expected));
}

Result<std::string> read_text(const Json& value) {
  if (!value.is_string()) return invalid_type(value, "a string");
  return value.get<std::string>();
}

// Only null stands for absent; an empty string is a present value. In the array form null is the
// way to leave such a field out, since its position has to be filled.
Result<std::optional<std::string>> read_optional_text(const Json& value) {
  if (value.is_null()) return std::optional<std::string>();
  return std::optional<std::string>(TRY(read_text(value)));
}

// Integers pass as well, so 220 is read as 220.0; a whole number beyond 2^53 may be rounded to the
// nearest double.
Result<double> read_float(const Json& value) {
  if (!value.is_number()) return invalid_type(value, "f64");
  return value.get<double>();
}

// Integers only: a number written with a fraction or an exponent is a float to the reader and
// refused, as is any integer outside the signed 64-bit range.
Result<int64_t> read_integer(const Json& value) {
  // The unsigned kind has to be tested first: is_number_integer is true for it too, and
  // 9223372036854775808 read straight as int64_t would turn negative instead of being refused.
  if (value.is_number_unsigned()) {
    uint64_t unsigned_value = value.get<uint64_t>();
    if (unsigned_value > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
      return plain("invalid value: integer `" + value.dump() + "`, expected i64");
    }
    return static_cast<int64_t>(unsigned_value);
  }
  if (value.is_number_integer()) return value.get<int64_t>();
  return invalid_type(value, "i64");
}

Result<bool> read_bool(const Json& value) {
  if (!value.is_boolean()) return invalid_type(value, "a boolean");
  return value.get<bool>();
}

// An empty array is a valid list. The first element that is not a string refuses the whole list,
// and the message describes that element but not its position.
Result<std::vector<std::string>> read_text_list(const Json& value) {
  if (!value.is_array()) return invalid_type(value, "a sequence");
  std::vector<std::string> texts;
  texts.reserve(value.size());
  for (const auto& element : value) texts.push_back(TRY(read_text(element)));
  return texts;
}

// Required fields must be given; Defaulted ones keep the record's default when left out (in
// the array form only at its end); Optional ones are absent when left out of an object.
enum class Presence { Required, Defaulted, Optional };

// One entry of a record's table. The key views a string literal, and `read` is a plain function
// pointer, so its lambdas can capture nothing and get the value and the record as arguments.
template <class Record>
struct Field {
  std::string_view key;
  Presence presence;
  Status (*read)(const Json& value, Record& record);
};

// One table per record, in field order: the order of the array form and of the missing-field
// check.
const std::vector<Field<WorkflowState>>& state_fields() {
  using S = WorkflowState;
  // Built on the first call and kept until the program ends, so the spans taken from it stay
  // valid. With workflow_id Defaulted but slug after it Optional, an array can be cut short only
  // after sort_order: 11, 12 or 13 elements are accepted.
  static const std::vector<Field<S>> fields = {
      {"id", Presence::Required, [](const Json& v, S& s) -> Status { s.id = TRY(read_text(v)); return {}; }},
      {"workflow_id", Presence::Defaulted,
       [](const Json& v, S& s) -> Status { s.workflow_id = TRY(read_text(v)); return {}; }},
      {"slug", Presence::Optional, [](const Json& v, S& s) -> Status { s.slug = TRY(read_optional_text(v)); return {}; }},
      {"name", Presence::Required, [](const Json& v, S& s) -> Status { s.name = TRY(read_text(v)); return {}; }},
      {"color", Presence::Required, [](const Json& v, S& s) -> Status { s.color = TRY(read_text(v)); return {}; }},
      {"x", Presence::Required, [](const Json& v, S& s) -> Status { s.x = TRY(read_float(v)); return {}; }},
      {"y", Presence::Required, [](const Json& v, S& s) -> Status { s.y = TRY(read_float(v)); return {}; }},
      {"width", Presence::Required, [](const Json& v, S& s) -> Status { s.width = TRY(read_float(v)); return {}; }},
      {"height", Presence::Required, [](const Json& v, S& s) -> Status { s.height = TRY(read_float(v)); return {}; }},
      {"role_flags", Presence::Required,
       [](const Json& v, S& s) -> Status { s.role_flags = TRY(read_text_list(v)); return {}; }},
      {"sort_order", Presence::Required,
       [](const Json& v, S& s) -> Status { s.sort_order = TRY(read_integer(v)); return {}; }},
      {"created_at", Presence::Defaulted,
       [](const Json& v, S& s) -> Status { s.created_at = TRY(read_integer(v)); return {}; }},
      {"updated_at", Presence::Defaulted,
       [](const Json& v, S& s) -> Status { s.updated_at = TRY(read_integer(v)); return {}; }},
  };
  return fields;
}

const std::vector<Field<WorkflowTransition>>& transition_fields() {
  using T = WorkflowTransition;
  // No entry is Defaulted, so an array must hold nine elements, with null in the sixth place for
  // an absent decision_type. Moving an entry changes what an array argument means.
  static const std::vector<Field<T>> fields = {
      {"id", Presence::Required, [](const Json& v, T& t) -> Status { t.id = TRY(read_text(v)); return {}; }},
      {"workflow_id", Presence::Required,
       [](const Json& v, T& t) -> Status { t.workflow_id = TRY(read_text(v)); return {}; }},
      {"from_state_id", Presence::Required,
       [](const Json& v, T& t) -> Status { t.from_state_id = TRY(read_text(v)); return {}; }},
      {"to_state_id", Presence::Required,
       [](const Json& v, T& t) -> Status { t.to_state_id = TRY(read_text(v)); return {}; }},
      {"tier", Presence::Required, [](const Json& v, T& t) -> Status { t.tier = TRY(read_text(v)); return {}; }},
      {"decision_type", Presence::Optional,
       [](const Json& v, T& t) -> Status { t.decision_type = TRY(read_optional_text(v)); return {}; }},
      {"requires_reason", Presence::Required,
       [](const Json& v, T& t) -> Status { t.requires_reason = TRY(read_bool(v)); return {}; }},
      {"requires_review", Presence::Required,
       [](const Json& v, T& t) -> Status { t.requires_review = TRY(read_bool(v)); return {}; }},
      {"draggable", Presence::Required,
       [](const Json& v, T& t) -> Status { t.draggable = TRY(read_bool(v)); return {}; }},
  };
  return fields;
}

template <class Record>
Result<Record> read_object(const Json& object, std::span<const Field<Record>> fields) {
  Record record{};
  std::vector<bool> given(fields.size(), false);
  for (const auto& [key, value] : object.items()) {
    for (size_t i = 0; i < fields.size(); ++i) {
      if (fields[i].key != key) continue;
      // Being given counts by key, not by value: `"created_at": null` reaches read_integer and is
      // refused, whereas leaving the key out keeps the default.
      TRY(fields[i].read(value, record));
      given[i] = true;
      break;
    }
  }
  // Runs after the members were read, so a value of the wrong type is reported ahead of a missing
  // field, and among missing fields the first in table order is named.
  for (size_t i = 0; i < fields.size(); ++i) {
    if (!given[i] && fields[i].presence == Presence::Required) {
      return plain("missing field `" + std::string(fields[i].key) + "`");
    }
  }
  return record;
}

template <class Record>
Result<Record> read_array(const Json& array, std::span<const Field<Record>> fields, std::string_view expected) {
  Record record{};
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i < array.size()) {
      TRY(fields[i].read(array[i], record));
    } else if (fields[i].presence != Presence::Defaulted) {
      // Optional fields fail here too, unlike in an object. A state array of 10 elements stops at
      // index 10, sort_order, with "invalid length 10, expected struct WorkflowState with 13
      // elements".
      return plain("invalid length " + std::to_string(array.size()) + ", expected " + std::string(expected) +
                   " with " + std::to_string(fields.size()) + " elements");
    }
  }
  // Tested last, so a bad value among the known positions is reported before the surplus: 14
  // elements for a state get here only when the first 13 were read.
  if (array.size() > fields.size()) {
    return plain("invalid length " + std::to_string(array.size()) + ", expected fewer elements in array");
  }
  return record;
}

template <class Record>
Result<Record> read_record(const Json& value, std::span<const Field<Record>> fields, std::string_view expected) {
  if (value.is_object()) return read_object(value, fields);
  if (value.is_array()) return read_array(value, fields, expected);
  return invalid_type(value, expected);
}

}  // namespace

// The record type is spelled out because the table is a vector: its conversion to a span happens
// only once the template argument is known.
Result<WorkflowState> deserialize_workflow_state_arg(const Json& value) {
  return read_record<WorkflowState>(value, state_fields(), "struct WorkflowState");
}

Result<WorkflowTransition> deserialize_workflow_transition_arg(const Json& value) {
  return read_record<WorkflowTransition>(value, transition_fields(), "struct WorkflowTransition");
}

}  // namespace lumeno::core
