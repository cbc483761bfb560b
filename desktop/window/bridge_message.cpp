#include "desktop/window/bridge_message.h"

#include "desktop/runtime/request_nesting.h"

namespace lumeno::desktop {

core::Result<BridgeMessage> parse_bridge_message(std::string_view text) {
  TRY(check_request_nesting(text));
  // Read from the text, so that a key repeated inside "args" is still seen.
  auto parsed = core::parse_member_arguments_json(text, "args");
  if (!parsed.ok()) return core::plain("bridge message is not valid JSON: " + parsed.error().text());
  const core::Json& message = parsed->value;
  if (!message.is_object()) return core::plain("bridge message is not a JSON object");
  auto kind = message.find("kind");
  if (kind == message.end() || !kind->is_string()) return core::plain("bridge message has no kind");
  if (*kind == "close") return BridgeMessage(CloseMessage{});
  if (*kind == "destroy") return BridgeMessage(DestroyMessage{});
  if (*kind != "invoke") return core::plain("bridge message of unknown kind " + kind->get<std::string>());
  auto command = message.find("cmd");
  if (command == message.end() || !command->is_string()) return core::plain("bridge message has no command name");
  core::Json args = message.value("args", core::Json());
  return BridgeMessage(InvokeMessage{command->get<std::string>(), std::move(args), std::move(parsed->duplicate)});
}

std::string bridge_reply_text(CommandResult result) {
  // Keys in sorted order; a value the command wrote as text (a long list) is spliced in as it
  // stands rather than copied into a tree of the whole reply.
  if (!result.ok) return "{\"error\":" + core::compact_json(core::Json(result.error)) + ",\"ok\":false}";
  // The value's own buffer becomes the reply, its text moved up in place: a second buffer the size
  // of a long list would cost more in fresh pages than the move does.
  constexpr std::string_view kHead = "{\"ok\":true,\"value\":";
  std::string reply = result.value_text.empty() ? core::compact_json(result.value) : std::move(result.value_text);
  reply.insert(0, kHead);
  reply.push_back('}');
  return reply;
}

std::string page_event_script(std::string_view event, const core::Json& payload) {
  return "window.__LUMENO_SHELL_NATIVE__.deliver(" + core::compact_json(core::Json(std::string(event))) + ", " +
         core::compact_json(payload) + "); void 0;";
}

std::string close_request_script() { return "window.__LUMENO_SHELL_NATIVE__.requestClose(); void 0;"; }

}  // namespace lumeno::desktop
