// What a command answers: its JSON value, or the rejection string the page receives (an
// error payload's JSON text, or the shell's own plain decoding and dispatch texts).
#pragma once

#include <string>
#include <utility>

#include "core/json_text.h"

namespace lumeno::desktop {

struct CommandResult {
  bool ok = true;
  core::Json value;
  std::string error;

  static CommandResult success(core::Json value) { return {true, std::move(value), {}}; }
  static CommandResult rejection(std::string text) { return {false, nullptr, std::move(text)}; }
};

}  // namespace lumeno::desktop
