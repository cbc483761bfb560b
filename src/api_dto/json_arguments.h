// Reading the JSON text of a command's argument object. The JSON value keeps one member per
// key, so a key given twice would silently lose one of its values before any record reader
// could see it; this parse notes the first such key instead, for the caller to refuse the
// argument with "duplicate field `{key}`".
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/json_text.h"
#include "core/result.h"

namespace lumeno::core {

struct DuplicateJsonKey {
  // The member of the top-level object under which the repeated key sits; empty when the
  // top-level object itself repeats the key.
  std::string argument;
  std::string key;

  std::string message() const { return "duplicate field `" + key + "`"; }
};

struct ParsedArguments {
  Json value;
  std::optional<DuplicateJsonKey> duplicate;  // the first one in text order
};

// Malformed text is a plain error carrying the JSON reader's message.
Result<ParsedArguments> parse_arguments_json(std::string_view text);

// The same for arguments that arrive inside a larger object, under its top-level member
// `member` (a request line {"cmd": ..., "args": {...}}): value is the whole object, and only a
// key repeated within that member is reported, named as parse_arguments_json would name it.
Result<ParsedArguments> parse_member_arguments_json(std::string_view text, std::string_view member);

}  // namespace lumeno::core
