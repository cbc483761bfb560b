/*
 * Turns the JSON values a command was sent into C++ values, or into the rejection text for the
 * first one that does not fit. Each required reader looks its key up, checks the JSON kind and any
 * range, and only then converts, so a conversion never meets a value of the wrong kind. Most
 * optional readers test for presence and then hand over to the required one, so both reject a bad
 * value in the same words. A repeated key is not checked by the readers here, only stored for the
 * record reader.
 */
#include "desktop/runtime/command_args.h"

#include <limits>

namespace lumeno::desktop {

namespace {

// Static because CommandArgs keeps a reference to its arguments: a temporary empty object would be
// gone before the first lookup.
const core::Json& empty_object() {
  static const core::Json empty = core::Json::object();
  return empty;
}

// How the JSON reader names a value it did not expect.
std::string describe(const core::Json& value) {
  switch (value.type()) {
    case core::Json::value_t::null:
      return "null";
    case core::Json::value_t::boolean:
      return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case core::Json::value_t::number_integer:
    case core::Json::value_t::number_unsigned:
      return "integer `" + core::compact_json(value) + "`";
    case core::Json::value_t::number_float:
      return "floating point `" + core::compact_json(value) + "`";
    case core::Json::value_t::string:
      // The compact JSON brings its own quotes and escapes, so the text abc is described as string
      // "abc".
      return "string " + core::compact_json(value);
    case core::Json::value_t::array:
      return "sequence";
    case core::Json::value_t::object:
      return "map";
    case core::Json::value_t::binary:
    case core::Json::value_t::discarded:
      break;
  }
  return "value";
}

// For a value of the right kind but out of range: -1 read as u32 gives "invalid value: integer
// `-1`, expected u32".
std::string invalid_value_detail(const core::Json& value, std::string_view expected) {
  return "invalid value: " + describe(value) + ", expected " + std::string(expected);
}

}  // namespace

std::string command_not_found_text(std::string_view name) { return "Command " + std::string(name) + " not found"; }

std::string invalid_args_text(std::string_view key, std::string_view command, std::string_view detail) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + std::string(detail);
}

std::string missing_key_detail(std::string_view command, std::string_view key) {
  return "command " + std::string(command) + " missing required key " + std::string(key);
}

std::string invalid_type_detail(const core::Json& value, std::string_view expected) {
  return "invalid type: " + describe(value) + ", expected " + std::string(expected);
}

// No copy is made: args_ refers to the caller's object, which must outlive this reader.
CommandArgs::CommandArgs(std::string_view command, const core::Json& args,
                         std::optional<core::DuplicateJsonKey> duplicate)
    : command_(command), args_(args.is_object() ? args : empty_object()), duplicate_(std::move(duplicate)) {}

// The pointer leads into args_ and is null only for a missing key; a JSON null comes back as a
// real pointer.
const core::Json* CommandArgs::find(std::string_view key) const {
  auto it = args_.find(key);
  return it == args_.end() ? nullptr : &*it;
}

const core::Json* CommandArgs::find_present(std::string_view key) const {
  const core::Json* value = find(key);
  return value == nullptr || value->is_null() ? nullptr : value;
}

core::Error CommandArgs::missing(std::string_view key) const {
  return core::plain(invalid_args_text(key, command_, missing_key_detail(command_, key)));
}

core::Error CommandArgs::mismatch(std::string_view key, std::string_view detail) const {
  return core::plain(invalid_args_text(key, command_, detail));
}

// Required arguments: a missing key is "missing", a null is a value of the wrong kind.
core::Result<std::string> CommandArgs::text(std::string_view key) const {
  const core::Json* value = find(key);
  if (value == nullptr) return missing(key);
  if (!value->is_string()) return mismatch(key, invalid_type_detail(*value, "a string"));
  return value->get<std::string>();
}

core::Result<std::optional<std::string>> CommandArgs::optional_text(std::string_view key) const {
  // Missing and null both end here as an empty optional; a present value of the wrong kind still
  // fails in text().
  if (find_present(key) == nullptr) return std::optional<std::string>();
  return std::optional<std::string>(TRY(text(key)));
}

core::Result<int64_t> CommandArgs::integer(std::string_view key) const {
  const core::Json* value = find(key);
  if (value == nullptr) return missing(key);
  // Unsigned values are tested first because is_number_integer() is true for them too, and
  // 9223372036854775808 would then turn negative in the conversion instead of being rejected.
  if (value->is_number_unsigned()) {
    if (value->get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
      return mismatch(key, invalid_value_detail(*value, "i64"));
    }
    return static_cast<int64_t>(value->get<uint64_t>());
  }
  // A number parsed as floating point is refused even when whole, so 5.0 fails where 5 passes.
  if (!value->is_number_integer()) return mismatch(key, invalid_type_detail(*value, "i64"));
  return value->get<int64_t>();
}

core::Result<std::optional<int64_t>> CommandArgs::optional_integer(std::string_view key) const {
  if (find_present(key) == nullptr) return std::optional<int64_t>();
  return std::optional<int64_t>(TRY(integer(key)));
}

core::Result<bool> CommandArgs::boolean(std::string_view key) const {
  const core::Json* value = find(key);
  if (value == nullptr) return missing(key);
  if (!value->is_boolean()) return mismatch(key, invalid_type_detail(*value, "a boolean"));
  return value->get<bool>();
}

core::Result<std::optional<bool>> CommandArgs::optional_boolean(std::string_view key) const {
  if (find_present(key) == nullptr) return std::optional<bool>();
  return std::optional<bool>(TRY(boolean(key)));
}

core::Result<std::optional<double>> CommandArgs::optional_number(std::string_view key) const {
  const core::Json* value = find_present(key);
  if (value == nullptr) return std::optional<double>();
  // Integers are accepted as well: 5 is read as 5.0.
  if (!value->is_number()) return mismatch(key, invalid_type_detail(*value, "f64"));
  return std::optional<double>(value->get<double>());
}

core::Result<uint32_t> CommandArgs::unsigned32(std::string_view key) const {
  const core::Json* value = find(key);
  if (value == nullptr) return missing(key);
  if (!value->is_number_integer()) return mismatch(key, invalid_type_detail(*value, "u32"));
  // A value built in code holds a non-negative number as signed; parsed text holds it unsigned.
  bool negative = !value->is_number_unsigned() && value->get<int64_t>() < 0;
  // 4294967295 passes; 4294967296 and -1 are rejected as invalid values, while 1.5 was already
  // refused above as an invalid type.
  if (negative || value->get<uint64_t>() > std::numeric_limits<uint32_t>::max()) {
    return mismatch(key, invalid_value_detail(*value, "u32"));
  }
  return static_cast<uint32_t>(value->get<uint64_t>());
}

core::Result<std::vector<std::string>> CommandArgs::text_list(std::string_view key) const {
  const core::Json* value = find(key);
  if (value == nullptr) return missing(key);
  if (!value->is_array()) return mismatch(key, invalid_type_detail(*value, "a sequence"));
  std::vector<std::string> texts;
  texts.reserve(value->size());
  for (const core::Json& element : *value) {
    // One element that is no string, null included, fails the whole list, and the message
    // describes that element, not the array.
    if (!element.is_string()) return mismatch(key, invalid_type_detail(element, "a string"));
    texts.push_back(element.get<std::string>());
  }
  return texts;
}

core::Result<std::optional<std::vector<std::string>>> CommandArgs::optional_text_list(std::string_view key) const {
  // An empty array is not absence: it yields an optional holding an empty list, while null or a
  // missing key yields no list.
  if (find_present(key) == nullptr) return std::optional<std::vector<std::string>>();
  return std::optional<std::vector<std::string>>(TRY(text_list(key)));
}

}  // namespace lumeno::desktop
