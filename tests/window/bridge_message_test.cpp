/*
 * Covers the text that crosses between the page and the program in both directions. Incoming text
 * goes through parse_bridge_message, which yields one of three message kinds or an error; outgoing
 * results become reply text through bridge_reply_text, and events become a line of script through
 * page_event_script. The expected texts are compared character by character, so a change in key
 * order, spacing or escaping fails here. The script that gives the page its side of the bridge is
 * only searched for certain pieces, not run.
 */
#include "desktop/window/bridge_message.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desktop/window/bridge_script.h"

namespace lumeno::desktop {
namespace {

TEST(BridgeMessageTest, ReadsTheThreeKinds) {
  auto invoke = parse_bridge_message(R"({"kind":"invoke","cmd":"idea_add","args":{"title":"a"}})");
  ASSERT_TRUE(invoke.ok());
  // std::get throws if the message was read as another kind, so a wrong kind fails the test at
  // this point.
  const auto& call = std::get<InvokeMessage>(*invoke);
  EXPECT_EQ(call.command, "idea_add");
  EXPECT_EQ(call.args, core::Json({{"title", "a"}}));
  EXPECT_FALSE(call.duplicate.has_value());

  ASSERT_TRUE(parse_bridge_message(R"({"kind":"close"})").ok());
  EXPECT_TRUE(std::holds_alternative<CloseMessage>(*parse_bridge_message(R"({"kind":"close"})")));
  EXPECT_TRUE(std::holds_alternative<DestroyMessage>(*parse_bridge_message(R"({"kind":"destroy"})")));
}

TEST(BridgeMessageTest, KeyRepeatedInsideArgumentsIsNoted) {
  auto invoke = parse_bridge_message(R"({"kind":"invoke","cmd":"idea_add","args":{"title":"a","title":"b"}})");
  ASSERT_TRUE(invoke.ok());
  const auto& call = std::get<InvokeMessage>(*invoke);
  // A parsed object holds one value for each key, so the repetition can't be seen in args any
  // more. It is kept beside them, and the message itself still counts as readable.
  ASSERT_TRUE(call.duplicate.has_value());
  EXPECT_EQ(call.duplicate->key, "title");
}

TEST(BridgeMessageTest, MissingArgumentsStayForTheCommandToJudge) {
  auto invoke = parse_bridge_message(R"({"kind":"invoke","cmd":"idea_list"})");
  ASSERT_TRUE(invoke.ok());
  // Null keeps absent arguments apart from an empty object, which a caller may also send.
  EXPECT_TRUE(std::get<InvokeMessage>(*invoke).args.is_null());
}

TEST(BridgeMessageTest, RefusesWhatIsNoMessage) {
  // The texts go from no JSON at all, through a wrong outer type and a missing, mistyped or
  // unknown kind, to an invoke whose cmd is absent or not a string.
  for (const char* text : {"", "not json", "[]", "{}", R"({"kind":1})", R"({"kind":"eval"})",
                           R"({"kind":"invoke"})", R"({"kind":"invoke","cmd":7})"}) {
    EXPECT_FALSE(parse_bridge_message(text).ok()) << text;
  }
}

// Copying a tree nested this deep (the arguments are copied on their way to the command) ran the
// stack out and ended the window; the text is refused before it is parsed, as lumeno-cmdhost
// refuses its request lines.
TEST(BridgeMessageTest, RefusesNestingDeeperThanTheLimitBeforeParsing) {
  // Two levels give [[]] here and {"a":{"a":1}} from objects below, which needs the innermost 1
  // because a key can't stand without a value.
  auto nested = [](int levels, char open, char close) { return std::string(levels, open) + std::string(levels, close); };
  auto objects = [](int levels) {
    std::string text;
    for (int i = 0; i < levels; ++i) text += R"({"a":)";
    return text + "1" + std::string(levels, '}');
  };
  // Left open on purpose: each case adds the arguments and the brace that closes the message.
  const std::string invoke = R"({"kind":"invoke","cmd":"idea_list","args":)";
  struct Case {
    const char* label;
    std::string text;
    bool refused;
  };
  // The message and its args object are two levels themselves, so 126 arrays inside make 128,
  // which is accepted, and 127 make 129, which is refused. Depth counts anywhere in the text, also
  // beside args or where there is no message at all, but brackets within a quoted string don't add
  // to it.
  const std::vector<Case> cases = {
      {"objects in args", invoke + objects(100000) + "}", true},
      {"arrays in args", invoke + R"({"x":)" + nested(100000, '[', ']') + "}}", true},
      {"beside args", R"({"kind":"invoke","cmd":"idea_list","args":{},"x":)" + nested(100000, '[', ']') + "}", true},
      {"arrays around the message", nested(100000, '[', ']'), true},
      {"one level past the limit", invoke + R"({"x":)" + nested(127, '[', ']') + "}}", true},
      {"the most allowed", invoke + R"({"x":)" + nested(126, '[', ']') + "}}", false},
      {"brackets inside a text", invoke + R"({"x":")" + std::string(100000, '[') + R"("}})", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto parsed = parse_bridge_message(c.text);
    if (c.refused) {
      ASSERT_FALSE(parsed.ok());
      EXPECT_EQ(parsed.error().text(), "request is not valid JSON: recursion limit exceeded");
    } else {
      ASSERT_TRUE(parsed.ok()) << parsed.error().text();
      EXPECT_EQ(std::get<InvokeMessage>(*parsed).command, "idea_list");
    }
  }
}

TEST(BridgeMessageTest, RepliesCarryTheValueOrTheExactRejection) {
  // Keys come out sorted whatever order they went in: b and a are given, a and b are written.
  EXPECT_EQ(bridge_reply_text(CommandResult::success(core::Json({{"b", 1}, {"a", "x"}}))),
            R"({"ok":true,"value":{"a":"x","b":1}})");
  EXPECT_EQ(bridge_reply_text(CommandResult::success(nullptr)), R"({"ok":true,"value":null})");
  // A list the command wrote straight to text arrives as the same value.
  EXPECT_EQ(bridge_reply_text(CommandResult::success(core::JsonText{R"([{"id":"idea_1"}])"})),
            R"({"ok":true,"value":[{"id":"idea_1"}]})");
  // A rejection is JSON text of its own but travels as a string, so its quotes are escaped a
  // second time. Parsing the reply once gives back exactly this payload, which the last check
  // below confirms.
  std::string payload = R"({"error":"title \"x\"","error_code":"validation_error"})";
  EXPECT_EQ(bridge_reply_text(CommandResult::rejection(payload)),
            R"({"error":"{\"error\":\"title \\\"x\\\"\",\"error_code\":\"validation_error\"}","ok":false})");
  core::Json reply = core::Json::parse(bridge_reply_text(CommandResult::rejection(payload)));
  EXPECT_EQ(reply["ok"], false);
  EXPECT_EQ(reply["error"], payload);
}

TEST(BridgeMessageTest, EventScriptQuotesTheEventName) {
  EXPECT_EQ(page_event_script("lumeno:quick-capture", nullptr),
            R"(window.__LUMENO_SHELL_NATIVE__.deliver("lumeno:quick-capture", null); void 0;)");
  // The quote inside the name has to stay escaped; otherwise it would end the string literal and
  // the rest of the name would run as script in the page.
  EXPECT_EQ(page_event_script("a\");alert(1);(\"", nullptr),
            R"(window.__LUMENO_SHELL_NATIVE__.deliver("a\");alert(1);(\"", null); void 0;)");
}

TEST(BridgeMessageTest, BridgeScriptDefinesExactlyThePagesMembers) {
  std::string_view script = bridge_script();
  for (const char* member : {"invoke:", "listen:", "onCloseRequested:", "close:", "destroy:"}) {
    EXPECT_NE(script.find(member), std::string_view::npos) << member;
  }
  // This comparison is true only for a page inside a frame, so the script has to contain it to
  // tell a frame from the top window.
  EXPECT_NE(script.find("window.top !== window"), std::string_view::npos);
  EXPECT_NE(script.find("handlers.lumeno"), std::string_view::npos);
}

}  // namespace
}  // namespace lumeno::desktop
