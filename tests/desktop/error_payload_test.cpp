/*
 * Compares error payloads as exact JSON text, so key order and escaping count as well as the
 * values. Errors meant for the user keep their message beside a code, while internal errors and
 * plain messages collapse into one fixed payload.
 */
#include "desktop/runtime/error_payload.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/json_text.h"
#include "support/error_payloads.h"

namespace lumeno::desktop {
namespace {

using core::CoreError;

TEST(ErrorPayload, core_error_variants_pick_their_code_and_text) {
  struct Case {
    const char* label;
    core::Error error;
    std::string expected;
  };
  // Some variants build their text from the arguments: not_found("idea", "idea_1") becomes "idea
  // not found: idea_1". Validation drops its field name, so "title" appears only where the message
  // itself says it. The last two cases carry a path and a database message that must not reach the
  // payload.
  const std::vector<Case> cases = {
      {"validation", CoreError::validation("title", "title exceeds 200 characters"),
       R"({"error":"title exceeds 200 characters","error_code":"validation_error"})"},
      {"not found", CoreError::not_found("idea", "idea_1"), R"({"error":"idea not found: idea_1","error_code":"not_found"})"},
      {"permission", CoreError::permission_denied("delete"),
       R"({"error":"permission denied: delete","error_code":"permission_denied"})"},
      {"conflict", CoreError::conflict("busy row"), R"({"error":"busy row","error_code":"conflict"})"},
      {"storage busy", CoreError::storage_busy("locked"), R"({"error":"locked","error_code":"storage_busy"})"},
      {"transition", CoreError::state_transition("wfstate_a", "wfstate_b"),
       R"({"error":"invalid status transition: wfstate_a -> wfstate_b","error_code":"invalid_state_transition"})"},
      {"internal hides its text", CoreError::internal("disk /secret/path failed"), testing::kInternalError},
      {"plain message hides its text", core::plain("SQLite said no"), testing::kInternalError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(core_error_payload(c.error), c.expected);
  }
}

TEST(ErrorPayload, quotes_and_backslashes_are_escaped_and_still_parse) {
  // The string holds a single backslash, which the payload doubles; parsing must give back the
  // same single one.
  std::string message = "bad \"name\" at C:\\vault";
  std::string payload = core_error_payload(CoreError::validation("title", message));
  EXPECT_EQ(payload, R"({"error":"bad \"name\" at C:\\vault","error_code":"validation_error"})");
  core::Json parsed = core::Json::parse(payload);
  EXPECT_EQ(parsed["error"], message);
}

TEST(ErrorPayload, bad_request_and_message_payloads) {
  // A bad request shows its text as given, whereas message_error_payload discards its own, even
  // for a harmless complaint about an id.
  EXPECT_EQ(bad_request_payload("backup source must be a directory: /x"),
            R"({"error":"backup source must be a directory: /x","error_code":"bad_request"})");
  EXPECT_EQ(message_error_payload("invalid IdeaId: must start with 'idea_'"), testing::kInternalError);
  EXPECT_EQ(internal_error_payload(), testing::kInternalError);
}

}  // namespace
}  // namespace lumeno::desktop
