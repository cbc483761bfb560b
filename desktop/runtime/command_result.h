// What a command answers: its JSON value, or the rejection string the page receives (an
// error payload's JSON text, or the shell's own plain decoding and dispatch texts). A long
// list may come as its value's text, written directly under the lock instead of as a tree.
#pragma once

#include <string>
#include <utility>
#include <variant>

#include "api_dto/json_writer.h"
#include "core/json_text.h"

namespace lumeno::desktop {

// The value of a success as the command made it: a tree, or text already written.
using CommandValue = std::variant<core::Json, core::JsonText>;

struct CommandResult {
  bool ok = true;
  core::Json value;
  std::string error;
  // The value's compact JSON text when the command wrote it directly; `value` is then null.
  std::string value_text;

  static CommandResult success(core::Json value) { return {true, std::move(value), {}, {}}; }
  static CommandResult success(core::JsonText written) { return {true, nullptr, {}, std::move(written.text)}; }
  static CommandResult rejection(std::string text) { return {false, nullptr, std::move(text), {}}; }

  // The value as compact JSON text, however it was made.
  std::string json_text() const { return value_text.empty() ? core::compact_json(value) : value_text; }
  // The value as a tree, however it was made; for callers that look inside it.
  core::Json json() const { return value_text.empty() ? value : core::Json::parse(value_text); }
};

}  // namespace lumeno::desktop
