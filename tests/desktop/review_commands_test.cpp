/*
 * Drives the perspective, vote and decision commands through a CommandHarness and checks the JSON
 * they answer, the exact refusal texts and what stays stored afterwards. A call goes in as a
 * command name with a JSON object of arguments; value() yields the answer of a call meant to
 * succeed, rejection() the error of one meant to fail. Each test builds its own harness, so counts
 * such as the five default perspectives start anew. A vote needs an existing idea and an active
 * perspective, so the vote tests set up both before they vote.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "core/todo.h"
#include "support/command_harness.h"

namespace lumeno::desktop {
namespace {

using core::Json;
using testing::add_idea;
using testing::CommandHarness;
using testing::kInternalError;
using testing::payload;

// Ids in the order in which perspective_list answers them. The vote tests use [0] and [1] as two
// different perspectives across separate calls, which relies on that order staying put between
// calls.
std::vector<std::string> perspective_ids(CommandHarness& h) {
  std::vector<std::string> out;
  for (const Json& p : h.value("perspective_list")) out.push_back(p["id"].get<std::string>());
  return out;
}

TEST(ReviewCommands, perspectives_list_add_and_remove) {
  CommandHarness h;
  Json builtins = h.value("perspective_list");
  ASSERT_EQ(builtins.size(), 5u);
  for (const Json& p : builtins) {
    SCOPED_TRACE(core::compact_json(p));
    EXPECT_TRUE(p["id"].get<std::string>().starts_with("persp_default_"));
    // A default id is the fixed prefix followed by the name as it stands, while an added
    // perspective gets a random-looking hex id, checked further down.
    EXPECT_EQ(p["id"], "persp_default_" + p["name"].get<std::string>());
    EXPECT_EQ(p["is_active"], true);
    EXPECT_EQ(p["weight"], 1.0);
  }
  std::string first = builtins[0]["id"];
  // Removing a default perspective is allowed and takes it off the list, 5 down to 4. A second
  // removal of the same id is refused like an id that never existed, so removal is not idempotent.
  EXPECT_TRUE(h.value("perspective_remove", {{"id", first}}).is_null());
  EXPECT_EQ(h.value("perspective_list").size(), 4u);
  EXPECT_EQ(h.rejection("perspective_remove", {{"id", first}}), kInternalError);
  EXPECT_EQ(h.rejection("perspective_remove", {{"id", "anything"}}), kInternalError);

  Json id = h.value("perspective_add", {{"name", "Cost"}});
  ASSERT_TRUE(id.is_string());
  EXPECT_TRUE(std::regex_match(id.get<std::string>(), std::regex("persp_[0-9a-f]{32}"))) << id;
  Json added = h.value("perspective_list").back();
  // The 14 characters are the brace, the quoted key created_at and the colon, so this pins
  // created_at as the first key of the serialized record.
  EXPECT_EQ(core::compact_json(added).substr(0, 14), R"({"created_at":)");
  EXPECT_EQ(added["id"], id);
  // Weight and description were left out above: the weight falls back to 1.0 and the description
  // is null rather than an empty string.
  EXPECT_EQ(added["weight"], 1.0);
  EXPECT_TRUE(added["description"].is_null());

  // Weights may be negative or zero, and an integer 0 is accepted where a floating point number is
  // expected. An explicit null description is accepted too.
  h.value("perspective_add", {{"name", "Risk"}, {"description", "what may go wrong"}, {"weight", -0.5}});
  h.value("perspective_add", {{"name", "Zero"}, {"description", nullptr}, {"weight", 0}});
  Json list = h.value("perspective_list");
  // Four defaults are left after the removal, and Cost, Risk and Zero follow in the order they
  // were added: 4 + 3 = 7, with Risk at index 5 and Zero at index 6.
  ASSERT_EQ(list.size(), 7u);
  EXPECT_EQ(list[5]["weight"], -0.5);
  EXPECT_EQ(list[5]["description"], "what may go wrong");
  EXPECT_EQ(list[6]["weight"], 0.0);
}

TEST(ReviewCommands, perspective_add_refusals) {
  CommandHarness h;
  // Exactly 200 characters is the longest name that passes; the first case below is one longer.
  EXPECT_TRUE(h.value("perspective_add", {{"name", std::string(200, 'n')}}).is_string());
  struct Case {
    const char* label;
    Json args;
    std::string error;
  };
  // The first two cases fail on the value of the name and carry a validation_error payload. The
  // last two fail while the arguments are decoded and carry plain text naming the key and the
  // command. The length message speaks of a title although the key is name, and the text is
  // matched exactly.
  const std::vector<Case> cases = {
      {"201 characters", {{"name", std::string(201, 'n')}}, payload("title exceeds 200 characters", "validation_error")},
      {"blanks only", {{"name", "   "}}, payload("title cannot be empty", "validation_error")},
      {"no name", Json::object(),
       "invalid args `name` for command `perspective_add`: command perspective_add missing required key name"},
      {"weight as text", {{"name", "x"}, {"weight", "2"}},
       "invalid args `weight` for command `perspective_add`: invalid type: string \"2\", expected f64"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(h.rejection("perspective_add", c.args), c.error);
  }
  // Five defaults plus the one 200-character name: none of the refused calls stored anything.
  EXPECT_EQ(h.value("perspective_list").size(), 6u);
}

// An idea holds at most one vote per perspective here. Voting again updates the stored vote under
// its old id, whereas a vote under another perspective is a separate record.
TEST(ReviewCommands, a_second_vote_replaces_the_first) {
  CommandHarness h;
  std::string idea = add_idea(h, "plan");
  EXPECT_EQ(h.value("vote_list", {{"idea", idea}}), Json::array());
  std::string perspective = perspective_ids(h)[0];

  // -2 is the lowest score allowed and the second vote uses 2, the highest, so both ends of the
  // range are shown to pass.
  Json first = h.value("vote_add", {{"idea", idea}, {"perspective", perspective}, {"score", -2}});
  ASSERT_TRUE(first.is_string());
  EXPECT_TRUE(std::regex_match(first.get<std::string>(), std::regex("vote_[0-9a-f]{32}"))) << first;
  Json second = h.value("vote_add", {{"idea", idea}, {"perspective", perspective}, {"score", 2}, {"reason", "better now"}});
  // The same id comes back, so an id kept from the first vote stays valid after the replacement.
  EXPECT_EQ(second, first);

  Json votes = h.value("vote_list", {{"idea", idea}});
  ASSERT_EQ(votes.size(), 1u);
  std::string text = core::compact_json(votes[0]);
  // Matches the whole record: these keys, in this order, and no others. Score and reason come from
  // the second vote, and perspective_name is filled in although the caller gave only the
  // perspective's id.
  EXPECT_TRUE(std::regex_match(text, std::regex(R"(\{"created_at":\d+,"id":")" + first.get<std::string>() +
                                                R"(","idea_id":")" + idea + R"(","perspective_id":")" + perspective +
                                                R"(","perspective_name":"[^"]+","reason":"better now","score":2,)"
                                                R"("voter":"local-user"\})")))
      << text;

  // A score of 0 is a real vote and gets listed, and a null reason is accepted and stored as null.
  Json other = h.value("vote_add", {{"idea", idea}, {"perspective", perspective_ids(h)[1]}, {"score", 0}, {"reason", nullptr}});
  EXPECT_NE(other, first);
  EXPECT_TRUE(h.value("vote_delete", {{"vote", first}}).is_null());
  votes = h.value("vote_list", {{"idea", idea}});
  ASSERT_EQ(votes.size(), 1u);
  EXPECT_EQ(votes[0]["id"], other);
  EXPECT_TRUE(votes[0]["reason"].is_null());
  // The vote is already gone, so deleting it again is an error, as with perspectives.
  EXPECT_EQ(h.rejection("vote_delete", {{"vote", first}}), kInternalError);
}

TEST(ReviewCommands, vote_refusals) {
  CommandHarness h;
  std::string idea = add_idea(h, "plan");
  std::string perspective = perspective_ids(h)[0];
  std::string retired = perspective_ids(h)[1];
  // This vote has to be cast before the perspective is removed: the "inactive perspective" case
  // below shows that voting under it is refused afterwards.
  h.value("vote_add", {{"idea", idea}, {"perspective", retired}, {"score", 1}});
  h.value("perspective_remove", {{"id", retired}});

  struct Case {
    const char* label;
    Json args;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"score above", {{"idea", idea}, {"perspective", perspective}, {"score", 3}},
       payload("vote score must be between -2 and 2", "validation_error")},
      {"score below", {{"idea", idea}, {"perspective", perspective}, {"score", -3}},
       payload("vote score must be between -2 and 2", "validation_error")},
      {"score checked before the idea", {{"idea", "idea_nope"}, {"perspective", perspective}, {"score", 3}},
       payload("vote score must be between -2 and 2", "validation_error")},
      {"malformed idea first", {{"idea", "todo_1"}, {"perspective", perspective}, {"score", 3}}, kInternalError},
      {"unknown idea", {{"idea", "idea_nope"}, {"perspective", perspective}, {"score", 1}},
       payload("idea not found: idea_nope", "not_found")},
      {"unknown perspective", {{"idea", idea}, {"perspective", "persp_nope"}, {"score", 1}}, kInternalError},
      {"inactive perspective", {{"idea", idea}, {"perspective", retired}, {"score", 1}}, kInternalError},
      {"fractional score", {{"idea", idea}, {"perspective", perspective}, {"score", 1.5}},
       "invalid args `score` for command `vote_add`: invalid type: floating point `1.5`, expected i64"},
      {"no score", {{"idea", idea}, {"perspective", perspective}},
       "invalid args `score` for command `vote_add`: command vote_add missing required key score"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(h.rejection("vote_add", c.args), c.error);
  }
  // The vote under the retired perspective stays listed.
  Json votes = h.value("vote_list", {{"idea", idea}});
  // The single vote is the one cast during setup, so no refused call added a vote or altered its
  // score.
  ASSERT_EQ(votes.size(), 1u);
  EXPECT_EQ(votes[0]["perspective_id"], retired);
  EXPECT_EQ(votes[0]["score"], 1);

  // Listing tells two bad ids apart: one with the wrong prefix gets the internal error, a
  // well-formed but unknown one gets not_found.
  EXPECT_EQ(h.rejection("vote_list", {{"idea", "persp_1"}}), kInternalError);
  EXPECT_EQ(h.rejection("vote_list", {{"idea", "idea_nope"}}), payload("idea not found: idea_nope", "not_found"));
}

TEST(ReviewCommands, decisions_are_added_and_listed_per_entity) {
  CommandHarness h;
  std::string idea = add_idea(h, "plan");
  std::string todo;
  {
    AppGuard guard = h.hold();
    auto made = core::create_todo(guard.app(), "call", std::nullopt, core::TodoStatus::Open, std::nullopt, std::nullopt);
    ASSERT_TRUE(made.ok()) << made.error().text();
    todo = *made;
  }
  // An empty rationale is accepted and kept as "". Only leaving the key out is refused, as the
  // refusal test below shows.
  Json id = h.value("decision_add", {{"entityType", "todo"}, {"entityId", todo}, {"kind", "merge"},
                                     {"summary", "merged into another"}, {"rationale", ""}});
  ASSERT_TRUE(id.is_string());
  EXPECT_TRUE(std::regex_match(id.get<std::string>(), std::regex("decision_[0-9a-f]{32}"))) << id;
  Json records = h.value("decision_list", {{"entityType", "todo"}, {"entityId", todo}});
  ASSERT_EQ(records.size(), 1u);
  std::string text = core::compact_json(records[0]);
  // A decision added by command is attributed to actor type "user" with no actor id, and its
  // operation_log_id is null.
  EXPECT_TRUE(std::regex_match(text, std::regex(R"(\{"actor_id":null,"actor_type":"user","created_at":\d+,)"
                                                R"("decision_type":"merge","entity_id":")" + todo +
                                                R"(","entity_type":"todo","id":")" + id.get<std::string>() +
                                                R"(","operation_log_id":null,"rationale":"","summary":"merged into another"\})")))
      << text;

  h.value("decision_add", {{"entityType", "idea"}, {"entityId", idea}, {"kind", "select"}, {"summary", "one"},
                           {"rationale", "first"}});
  h.value("decision_add", {{"entityType", "idea"}, {"entityId", idea}, {"kind", "unselect"}, {"summary", "two"},
                           {"rationale", "second"}});
  records = h.value("decision_list", {{"entityType", "idea"}, {"entityId", idea}});
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0]["summary"], "one");
  EXPECT_EQ(records[1]["summary"], "two");

  // Listing is lenient where adding is strict: an unsupported entity type or an id of no known
  // form gives an empty list, not an error.
  EXPECT_EQ(h.value("decision_list", {{"entityType", "calendar"}, {"entityId", idea}}), Json::array());
  EXPECT_EQ(h.value("decision_list", {{"entityType", "idea"}, {"entityId", "whatever"}}), Json::array());
}

TEST(ReviewCommands, decision_add_refusals_store_nothing) {
  CommandHarness h;
  std::string idea = add_idea(h, "plan");
  // Builds a complete argument object, so that a case varies only the type, id or kind under test.
  auto args = [&](const char* type, const std::string& id, const char* kind) {
    return Json{{"entityType", type}, {"entityId", id}, {"kind", kind}, {"summary", "s"}, {"rationale", "r"}};
  };
  struct Case {
    const char* label;
    Json args;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"unknown kind", args("idea", idea, "complete"), kInternalError},
      {"capitalised kind", args("idea", idea, "Merge"), kInternalError},
      {"unsupported entity", args("calendar", idea, "merge"), kInternalError},
      {"id of the wrong form", args("todo", idea, "merge"), kInternalError},
      {"unknown idea", args("idea", "idea_nope", "merge"), payload("idea not found: idea_nope", "not_found")},
      {"unknown todo", args("todo", "todo_nope", "merge"), payload("todo not found: todo_nope", "not_found")},
      {"no rationale", {{"entityType", "idea"}, {"entityId", idea}, {"kind", "merge"}, {"summary", "s"}},
       "invalid args `rationale` for command `decision_add`: command decision_add missing required key rationale"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(h.rejection("decision_add", c.args), c.error);
  }
  // Both tables are checked, since an added decision could leave a row in either one.
  EXPECT_EQ(h.count("SELECT COUNT(*) FROM decision_records"), 0);
  EXPECT_EQ(h.count("SELECT COUNT(*) FROM operation_logs WHERE operation_type = 'decision.create'"), 0);
}

// Under ProposeOnly the edits are refused before their targets are looked up: vote_add and
// decision_add name the unknown "idea_x", yet get the internal error instead of "idea not found".
TEST(ReviewCommands, edits_need_write_safe_and_reads_need_nothing) {
  CommandHarness h(core::Role::ProposeOnly);
  const std::vector<std::pair<const char*, Json>> edits = {
      {"perspective_add", {{"name", "x"}}},
      {"perspective_remove", {{"id", "persp_default_x"}}},
      {"vote_add", {{"idea", "idea_x"}, {"perspective", "p"}, {"score", 1}}},
      {"vote_delete", {{"vote", "vote_x"}}},
      {"decision_add", {{"entityType", "idea"}, {"entityId", "idea_x"}, {"kind", "merge"}, {"summary", ""},
                        {"rationale", ""}}},
  };
  for (const auto& [command, args] : edits) {
    SCOPED_TRACE(command);
    EXPECT_EQ(h.rejection(command, args), kInternalError);
  }
  EXPECT_EQ(h.value("perspective_list").size(), 5u);
  EXPECT_EQ(h.value("decision_list", {{"entityType", "idea"}, {"entityId", "idea_x"}}), Json::array());
}

}  // namespace
}  // namespace lumeno::desktop
