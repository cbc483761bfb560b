// What travels over the page's script-message channel. The page's bridge posts one JSON text
// per call: {"kind":"invoke","cmd":…,"args":{…}}, {"kind":"close"} or {"kind":"destroy"};
// the shell replies with one JSON text, {"ok":true,"value":…} or {"error":"…","ok":false},
// which the bridge turns into the call's result or its exact rejection string.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "api_dto/json_arguments.h"
#include "desktop/runtime/command_result.h"
#include "desktop/runtime/vocabulary.h"

namespace lumeno::desktop {

struct InvokeMessage {
  std::string command;
  core::Json args;
  std::optional<core::DuplicateJsonKey> duplicate;
};
struct CloseMessage {};
struct DestroyMessage {};

using BridgeMessage = std::variant<InvokeMessage, CloseMessage, DestroyMessage>;

core::Result<BridgeMessage> parse_bridge_message(std::string_view text);

// Takes the result: a value the command wrote as text (a long list) is copied once, into the
// reply, and its own text goes with the result.
std::string bridge_reply_text(CommandResult result);

// Scripts the shell runs in the page: an event to its listeners, and the window's close
// request (its handlers may hold the close; otherwise the page asks for destroy).
std::string page_event_script(std::string_view event, const core::Json& payload);
std::string close_request_script();

}  // namespace lumeno::desktop
