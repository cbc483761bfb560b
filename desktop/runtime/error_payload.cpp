/*
 * Builds the JSON texts and rejections that commands answer failures with. The payloads all come
 * from error_payload; core_error_payload picks the code from the kind of the carried CoreError and
 * otherwise falls back to the one fixed internal payload.
 */
#include "desktop/runtime/error_payload.h"

#include "core/json_text.h"

namespace lumeno::desktop {

std::string error_payload(std::string_view message, std::string_view code) {
  return core::compact_json(core::Json{{"error", message}, {"error_code", code}});
}

std::string core_error_payload(const core::Error& error) {
  const core::CoreError* core = error.core();
  if (core == nullptr) return internal_error_payload();
  using Kind = core::CoreError::Kind;
  switch (core->kind()) {
    case Kind::Validation:
      return error_payload(core->display(), "validation_error");
    case Kind::NotFound:
      return error_payload(core->display(), "not_found");
    case Kind::PermissionDenied:
      return error_payload(core->display(), "permission_denied");
    case Kind::Conflict:
      return error_payload(core->display(), "conflict");
    case Kind::StorageBusy:
      return error_payload(core->display(), "storage_busy");
    case Kind::StateTransition:
      return error_payload(core->display(), "invalid_state_transition");
    // Leaves the switch for the fixed payload, so the display text of this kind is not sent,
    // unlike that of the kinds above.
    case Kind::Internal:
      break;
  }
  return internal_error_payload();
}

std::string bad_request_payload(std::string_view message) { return error_payload(message, "bad_request"); }

std::string message_error_payload(std::string_view message) {
  // Wrapped as a core::Error so that the rules of core_error_payload decide what is sent.
  return core_error_payload(core::plain(std::string(message)));
}

const std::string& internal_error_payload() {
  // Built on the first call, which the language makes thread-safe, and kept afterwards, so the
  // returned reference stays valid between calls.
  static const std::string payload = error_payload("internal server error", "internal_error");
  return payload;
}

CommandResult internal_error() { return CommandResult::rejection(internal_error_payload()); }

CommandResult bad_request(std::string_view message) { return CommandResult::rejection(bad_request_payload(message)); }

}  // namespace lumeno::desktop
