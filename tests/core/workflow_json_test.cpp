/*
 * Pins the JSON text that workflow states, transitions and definitions are written as, and the
 * exact refusals given when such JSON is read back as an argument. Small builders supply one
 * filled value or one minimal valid object, and tables of cases then vary a member or the array
 * length and compare success or the whole error text. The last two tests cover the step before
 * decoding, where raw argument text is parsed and the first repeated key is noted beside the
 * parsed value. No vault is opened, and each test builds its own input.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "api_dto/json_arguments.h"
#include "api_dto/workflow_json.h"
#include "core/json_text.h"

namespace lumeno::core {
namespace {

// Sets each member that appears in the written form, so a writer or reader that drops one fails
// the comparisons below. x is whole and y is not, which covers both float spellings (560.0 and
// 200.5), and the second role flag holds a quote that must be escaped in the output.
WorkflowState review_state() {
  WorkflowState state;
  state.id = "wfstate_review";
  state.workflow_id = "default";
  state.slug = "review";
  state.name = "Review";
  state.color = "#2bb0c4";
  state.x = 560;
  state.y = 200.5;
  state.width = 220;
  state.height = 160;
  state.role_flags = {"map_visible", "x\"y"};
  state.sort_order = -3;
  state.created_at = 1700000000000;
  state.updated_at = 1700000000001;
  return state;
}

// The two requires_ flags differ, and so do the two state ids, so a writer that mixes up either
// pair changes the expected text.
WorkflowTransition archive_transition() {
  WorkflowTransition transition;
  transition.id = "wftrans_1";
  transition.workflow_id = "default";
  transition.from_state_id = "wfstate_voted";
  transition.to_state_id = "wfstate_archived";
  transition.tier = "primary";
  transition.decision_type = "archive";
  transition.requires_reason = false;
  transition.requires_review = true;
  transition.draggable = true;
  return transition;
}

// Keys stand in alphabetical order, not in the order of the struct. Whole floats keep their
// fraction (160.0) while integers have none (-3). The adjacent literals join into one string
// without spaces, so a blank added at a seam would break the comparison here and in the definition
// test, which embeds this text.
const char* const kReviewJson =
    R"({"color":"#2bb0c4","created_at":1700000000000,"height":160.0,"id":"wfstate_review","name":"Review",)"
    R"("role_flags":["map_visible","x\"y"],"slug":"review","sort_order":-3,"updated_at":1700000000001,)"
    R"("width":220.0,"workflow_id":"default","x":560.0,"y":200.5})";

TEST(WorkflowJson, StateIsWrittenWithEveryKeySortedAndFloatsWithAFraction) {
  EXPECT_EQ(compact_json(serialize_workflow_state(review_state())), kReviewJson);
  // A missing slug and an empty flag list must still be written, as null and [], so a reader of
  // the output finds the same keys each time. role_flags sorts directly before slug, which lets
  // one search cover both.
  auto no_slug = review_state();
  no_slug.slug = std::nullopt;
  no_slug.role_flags = {};
  std::string text = compact_json(serialize_workflow_state(no_slug));
  EXPECT_NE(text.find(R"("role_flags":[],"slug":null,)"), std::string::npos) << text;
}

TEST(WorkflowJson, TransitionIsWrittenWithEveryKeySorted) {
  EXPECT_EQ(compact_json(serialize_workflow_transition(archive_transition())),
            R"({"decision_type":"archive","draggable":true,"from_state_id":"wfstate_voted","id":"wftrans_1",)"
            R"("requires_reason":false,"requires_review":true,"tier":"primary","to_state_id":"wfstate_archived",)"
            R"("workflow_id":"default"})");
  auto none = archive_transition();
  none.decision_type = std::nullopt;
  // rfind with position 0 can match only at the start of the text, so this is a prefix check:
  // decision_type sorts first and keeps its place when it is null.
  EXPECT_EQ(compact_json(serialize_workflow_transition(none)).rfind(R"({"decision_type":null,)", 0), 0u);
}

TEST(WorkflowJson, DefinitionWithoutTransitions) {
  // The braces fill workflow id, states and transitions in that order. Since the expected text
  // embeds kReviewJson, a state inside a definition has to be written exactly as it is on its own.
  WorkflowDefinition definition{"default", {review_state()}, {}};
  EXPECT_EQ(compact_json(serialize_workflow_definition(definition)),
            std::string(R"({"states":[)") + kReviewJson + R"(],"transitions":[],"workflow_id":"default"})");
}

// Object members of a minimal valid state, to which a case adds, replaces or removes members.
Json minimal_state() {
  // Leaves out workflow_id, slug, created_at and updated_at, which the reader can do without. x is
  // an integer here although the field is a float, so decoding this object also covers that
  // conversion.
  return Json::parse(R"({"id":"wfstate_a","name":"A","color":"#000000","x":1,"y":2.5,"width":220,"height":160,)"
                     R"("role_flags":["entry"],"sort_order":4})");
}

TEST(WorkflowJson, StateArgumentDecodes) {
  auto decoded = deserialize_workflow_state_arg(minimal_state());
  ASSERT_TRUE(decoded.ok()) << decoded.error().text();
  EXPECT_EQ(decoded->id, "wfstate_a");
  // Members left out take defaults: empty text for workflow_id, no value for slug and 0 for both
  // times. The save functions later supply the workflow and the times.
  EXPECT_EQ(decoded->workflow_id, "");
  EXPECT_EQ(decoded->slug, std::nullopt);
  EXPECT_EQ(decoded->x, 1.0);
  EXPECT_EQ(decoded->y, 2.5);
  EXPECT_EQ(decoded->role_flags, std::vector<std::string>{"entry"});
  EXPECT_EQ(decoded->sort_order, 4);
  EXPECT_EQ(decoded->created_at, 0);
  EXPECT_EQ(decoded->updated_at, 0);

  // A written state reads back as itself, in either form.
  auto written = serialize_workflow_state(review_state());
  EXPECT_EQ(*deserialize_workflow_state_arg(written), review_state());
  // An array is read by position, so this key list is the field order the decoder expects and not
  // the sorted order of the object form. Moving a name would put a value in the wrong slot; slug
  // has to land at index 2 and sort_order at index 10.
  Json array = Json::array();
  for (const char* key : {"id", "workflow_id", "slug", "name", "color", "x", "y", "width", "height", "role_flags",
                          "sort_order", "created_at", "updated_at"}) {
    array.push_back(written[key]);
  }
  EXPECT_EQ(*deserialize_workflow_state_arg(array), review_state());

  // "x": 10 comes back as 10.0.
  auto ten = minimal_state();
  ten["x"] = 10;
  EXPECT_NE(compact_json(serialize_workflow_state(*deserialize_workflow_state_arg(ten))).find(R"("x":10.0)"),
            std::string::npos);
}

TEST(WorkflowJson, StateArgumentCases) {
  struct Case {
    std::string label;
    Json value;
    std::optional<std::string> refusal;  // none: decodes
  };
  auto with = [](const char* key, Json value) {
    Json state = minimal_state();
    // Indexing adds the member if it is absent and replaces it otherwise, so the same helper
    // serves slug, which the minimal state lacks, and sort_order, which it has.
    state[key] = std::move(value);
    return state;
  };
  auto without = [](std::initializer_list<const char*> keys) {
    Json state = minimal_state();
    // Erasing a key that is not there changes nothing, which is why workflow_id may be listed
    // below although the minimal state has none.
    for (const char* key : keys) state.erase(key);
    return state;
  };
  // The camelCase names count as unknown members and are skipped, so the snake_case fields are
  // missing. Both role_flags and sort_order are required, and the refusal names role_flags, the
  // earlier one in field order; the absent workflow_id is optional and not reported.
  Json camel_case = without({"role_flags", "sort_order", "workflow_id"});
  camel_case["roleFlags"] = Json::array({"entry"});
  camel_case["sortOrder"] = 1;
  camel_case["workflowId"] = "default";
  // The integer rows mark the edges of a signed 64-bit value: 9223372036854775807 decodes, and one
  // more is refused as an invalid value, not an invalid type. Floats are refused for an integer
  // field even when whole, so 1e3 is reported as 1000.0. Null is accepted for slug alone;
  // workflow_id and created_at may be left out but may not be null.
  const Case cases[] = {
      {"slug null", with("slug", nullptr), std::nullopt},
      {"slug string", with("slug", "a"), std::nullopt},
      {"unknown member skipped whatever its value", with("sortOrder", Json::array({1, {{"a", nullptr}}})), std::nullopt},
      {"empty role flags", with("role_flags", Json::array()), std::nullopt},
      {"largest integer", with("sort_order", Json::parse("9223372036854775807")), std::nullopt},
      {"smallest integer", with("sort_order", Json::parse("-9223372036854775808")), std::nullopt},
      {"without sort_order", without({"sort_order"}), "missing field `sort_order`"},
      {"without id", without({"id"}), "missing field `id`"},
      {"camelCase members", camel_case, "missing field `role_flags`"},
      {"workflow_id null", with("workflow_id", nullptr), "invalid type: null, expected a string"},
      {"created_at null", with("created_at", nullptr), "invalid type: null, expected i64"},
      {"sort_order 2.0", with("sort_order", 2.0), "invalid type: floating point `2.0`, expected i64"},
      {"sort_order 1e3", with("sort_order", Json::parse("1e3")), "invalid type: floating point `1000.0`, expected i64"},
      {"sort_order \"2\"", with("sort_order", "2"), "invalid type: string \"2\", expected i64"},
      {"sort_order past the range", with("sort_order", Json::parse("9223372036854775808")),
       "invalid value: integer `9223372036854775808`, expected i64"},
      {"x string", with("x", "1"), "invalid type: string \"1\", expected f64"},
      {"x null", with("x", nullptr), "invalid type: null, expected f64"},
      {"name number", with("name", 5), "invalid type: integer `5`, expected a string"},
      {"slug boolean", with("slug", true), "invalid type: boolean `true`, expected a string"},
      {"role_flags string", with("role_flags", "entry"), "invalid type: string \"entry\", expected a sequence"},
      {"role_flags with a number", with("role_flags", Json::array({"a", 1})),
       "invalid type: integer `1`, expected a string"},
      {"role_flags object", with("role_flags", Json::object()), "invalid type: map, expected a sequence"},
      {"null", nullptr, "invalid type: null, expected struct WorkflowState"},
      {"string", "wfstate_a", "invalid type: string \"wfstate_a\", expected struct WorkflowState"},
      {"number", 5, "invalid type: integer `5`, expected struct WorkflowState"},
      {"boolean", false, "invalid type: boolean `false`, expected struct WorkflowState"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto decoded = deserialize_workflow_state_arg(c.value);
    // An accepted row checks only that decoding succeeds; the decoded values are covered by the
    // test above.
    if (!c.refusal) {
      EXPECT_TRUE(decoded.ok()) << decoded.error().text();
      continue;
    }
    ASSERT_FALSE(decoded.ok());
    // Decoding refusals are plain text errors, not the CoreError values that the workflow
    // functions use for validation and not-found.
    EXPECT_FALSE(decoded.error().is_core());
    EXPECT_EQ(decoded.error().text(), *c.refusal);
  }
}

TEST(WorkflowJson, StateArgumentArrayLengths) {
  // Thirteen slots in field order: slug at index 2, name at 3, sort_order 5 at index 10,
  // created_at 6 at index 11 and updated_at 7 at index 12. The distinct numbers show which slot a
  // decoded field came from.
  const Json full = Json::parse(R"(["wfstate_a","","a","A","#000000",1,2,3,4,["entry"],5,6,7])");
  struct Case {
    size_t length;
    std::optional<std::string> refusal;
  };
  // Only the two trailing times may be absent, so lengths 11 to 13 pass and 10, which lacks
  // sort_order, does not. A short array is told the struct and its 13 elements, while a long one
  // gets the other wording, so the two limits need separate rows.
  const Case cases[] = {
      {13, std::nullopt},
      {12, std::nullopt},
      {11, std::nullopt},
      {10, "invalid length 10, expected struct WorkflowState with 13 elements"},
      {1, "invalid length 1, expected struct WorkflowState with 13 elements"},
      {0, "invalid length 0, expected struct WorkflowState with 13 elements"},
      {14, "invalid length 14, expected fewer elements in array"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    Json array = Json::array();
    // Lengths past the thirteen known slots are padded: for 14, index 13 gets the text "extra".
    // The refusal is about the length, whatever the added element holds.
    for (size_t i = 0; i < c.length; ++i) array.push_back(i < full.size() ? full[i] : Json("extra"));
    auto decoded = deserialize_workflow_state_arg(array);
    if (c.refusal) {
      ASSERT_FALSE(decoded.ok());
      EXPECT_EQ(decoded.error().text(), *c.refusal);
      continue;
    }
    ASSERT_TRUE(decoded.ok()) << decoded.error().text();
    EXPECT_EQ(decoded->sort_order, 5);
    // Absent trailing slots fall back to 0. With length 12, created_at reads 6 from index 11 and
    // updated_at stays 0; with 11, both are 0.
    EXPECT_EQ(decoded->created_at, c.length >= 12 ? 6 : 0);
    EXPECT_EQ(decoded->updated_at, c.length >= 13 ? 7 : 0);
  }
  // Null follows the same rule by position as by name: accepted in the slug slot, refused in the
  // name slot.
  Json null_slug = full;
  null_slug[2] = nullptr;
  EXPECT_EQ(deserialize_workflow_state_arg(null_slug)->slug, std::nullopt);
  Json null_name = full;
  null_name[3] = nullptr;
  EXPECT_EQ(deserialize_workflow_state_arg(null_name).error().text(), "invalid type: null, expected a string");
}

// Leaves out decision_type, the one member a transition may lack. Unlike a state, a transition
// must carry its workflow_id, even though saving replaces the value.
Json minimal_transition() {
  return Json::parse(R"({"id":"wftrans_1","workflow_id":"anything","from_state_id":"a","to_state_id":"b",)"
                     R"("tier":"primary","requires_reason":false,"requires_review":false,"draggable":false})");
}

TEST(WorkflowJson, TransitionArgumentCases) {
  struct Case {
    std::string label;
    Json value;
    std::optional<std::string> refusal;
  };
  auto with = [](const char* key, Json value) {
    Json transition = minimal_transition();
    transition[key] = std::move(value);
    return transition;
  };
  auto without = [](const char* key) {
    Json transition = minimal_transition();
    transition.erase(key);
    return transition;
  };
  // Numbers and text are not converted to booleans, so 1 and "true" are refused. The array form
  // needs exactly nine elements, because the last slot, draggable, is required and no trailing
  // default exists as it does for states; the null at index 5 is the decision type.
  const Case cases[] = {
      {"without decision_type", minimal_transition(), std::nullopt},
      {"decision_type null", with("decision_type", nullptr), std::nullopt},
      {"draggable false", with("draggable", false), std::nullopt},
      {"without workflow_id", without("workflow_id"), "missing field `workflow_id`"},
      {"without draggable", without("draggable"), "missing field `draggable`"},
      {"requires_reason 1", with("requires_reason", 1), "invalid type: integer `1`, expected a boolean"},
      {"requires_review \"true\"", with("requires_review", "true"),
       "invalid type: string \"true\", expected a boolean"},
      {"tier null", with("tier", nullptr), "invalid type: null, expected a string"},
      {"decision_type number", with("decision_type", 1.5), "invalid type: floating point `1.5`, expected a string"},
      {"array of 9", Json::parse(R"(["t","w","a","b","primary",null,true,false,true])"), std::nullopt},
      {"array of 8", Json::parse(R"(["t","w","a","b","primary",null,true,false])"),
       "invalid length 8, expected struct WorkflowTransition with 9 elements"},
      {"array of 10", Json::parse(R"(["t","w","a","b","primary",null,true,false,true,1])"),
       "invalid length 10, expected fewer elements in array"},
      {"null", nullptr, "invalid type: null, expected struct WorkflowTransition"},
      {"string", "t", "invalid type: string \"t\", expected struct WorkflowTransition"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto decoded = deserialize_workflow_transition_arg(c.value);
    if (!c.refusal) {
      EXPECT_TRUE(decoded.ok()) << decoded.error().text();
      continue;
    }
    ASSERT_FALSE(decoded.ok());
    EXPECT_EQ(decoded.error().text(), *c.refusal);
  }

  auto decoded = deserialize_workflow_transition_arg(minimal_transition());
  ASSERT_TRUE(decoded.ok());
  EXPECT_EQ(decoded->decision_type, std::nullopt);
  // Decoding keeps the submitted workflow id as it is; replacing it with the default workflow is
  // left to the save.
  EXPECT_EQ(decoded->workflow_id, "anything");
  EXPECT_EQ(compact_json(serialize_workflow_transition(*decoded)).rfind(R"({"decision_type":null,)", 0), 0u);
  EXPECT_EQ(*deserialize_workflow_transition_arg(serialize_workflow_transition(archive_transition())),
            archive_transition());
}

// A repeated key does not fail the parse. The result is still ok and carries a note of the first
// repeat, which has to be taken while the text is read, because the parsed object holds a key only
// once.
TEST(WorkflowJson, ArgumentTextNotesTheFirstKeyGivenTwice) {
  // The argument is the top-level member that contains the repeat, however deep it lies, so a
  // repeat inside transition.x still names transition. An empty argument differs from none: it
  // means that the repeat is among the top-level members themselves.
  struct Case {
    std::string label;
    std::string text;
    std::optional<std::string> argument;  // none: no duplicate
    std::string key;
  };
  // Objects with many keys, where the bookkeeping changes its method.
  auto many = [](int count, const std::string& last) {
    std::string members;
    // Writes members k0 to k39 for a count of 40, each followed by a comma, so the caller has to
    // pass one more member to keep the text valid. "k3":0 then repeats a key and "k40":0 does not.
    for (int i = 0; i < count; ++i) members += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    return "{\"big\":{" + members + last + "}}";
  };
  // Keys are compared within one object only. The k39 row checks that the parent's keys are still
  // remembered after the nested object closes, and the rows on siblings and depths check that one
  // object's keys do not leak into another.
  const Case cases[] = {
      {"the last of many keys", many(40, R"("k3":0)"), "big", "k3"},
      {"many keys, none twice", many(40, R"("k40":0)"), std::nullopt, ""},
      {"after a nested object of many keys", many(40, R"("inner":{"k1":1},"k39":0)"), "big", "k39"},
      {"a nested object may reuse its parent's keys", many(40, R"("inner":{"k1":1,"k2":2})"), std::nullopt, ""},
      {"inside a record", R"({"workflowState":{"id":"a","name":"n","id":"b"}})", "workflowState", "id"},
      {"deeper inside a record", R"({"transition":{"x":[{"k":1},{"k":2,"k":3}]}})", "transition", "k"},
      {"the first in text order", R"({"a":{"z":1,"z":2},"b":{"y":1,"y":2}})", "a", "z"},
      {"at the top level", R"({"stateId":"a","stateId":"b"})", "", "stateId"},
      {"same key in sibling objects", R"({"a":{"id":1},"b":{"id":1},"c":[{"id":1},{"id":2}]})", std::nullopt, ""},
      {"same key at two depths", R"({"id":{"id":{"id":1}}})", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto parsed = parse_arguments_json(c.text);
    ASSERT_TRUE(parsed.ok()) << parsed.error().text();
    if (!c.argument) {
      EXPECT_EQ(parsed->duplicate.has_value(), false);
      continue;
    }
    ASSERT_TRUE(parsed->duplicate.has_value());
    EXPECT_EQ(parsed->duplicate->argument, *c.argument);
    EXPECT_EQ(parsed->duplicate->key, c.key);
    // The message names the key alone; the argument is kept apart from it.
    EXPECT_EQ(parsed->duplicate->message(), "duplicate field `" + c.key + "`");
  }
  auto parsed = parse_arguments_json(R"({"transitionId":"wftrans_1"})");
  ASSERT_TRUE(parsed.ok());
  EXPECT_EQ(parsed->value, Json({{"transitionId", "wftrans_1"}}));
  // Text that ends early is a failure of the parse itself, unlike a repeated key. Only a fragment
  // of the message is compared, so the parser's remaining wording may change.
  auto broken = parse_arguments_json("{\"a\":");
  ASSERT_FALSE(broken.ok());
  EXPECT_NE(broken.error().text().find("parse error"), std::string::npos) << broken.error().text();
}

// Keys are watched only inside the top-level member named by the caller. Repeats among the
// request's own keys, in another member or below an args that is itself nested give no note, and
// they must not hide a later repeat inside the arguments.
TEST(WorkflowJson, ArgumentsInsideARequestNoteOnlyKeysGivenTwiceWithinThem) {
  struct Case {
    std::string label;
    std::string text;
    std::optional<std::string> argument;  // none: no duplicate
    std::string key;
  };
  // The argument is counted from inside args: a repeat in args.workflowState names workflowState,
  // and one directly among the members of args gives the empty name. An args that is an array has
  // no named arguments, so its repeats are not noted.
  const Case cases[] = {
      {"inside a record", R"({"id":1,"cmd":"c","args":{"workflowState":{"id":"a","id":"b"}}})", "workflowState", "id"},
      {"after a repeated key of the request", R"({"id":1,"id":2,"args":{"transition":{"k":1,"k":2}}})", "transition",
       "k"},
      {"at the top of the arguments", R"({"args":{"stateId":"a","stateId":"b"},"cmd":"c"})", "", "stateId"},
      {"only in the request", R"({"cmd":"a","cmd":"b","args":{"x":1}})", std::nullopt, ""},
      {"in another member", R"({"other":{"k":1,"k":2},"args":{}})", std::nullopt, ""},
      {"under a nested args", R"({"meta":{"args":{"x":{"k":1,"k":2}}}})", std::nullopt, ""},
      {"arguments not an object", R"({"args":[{"k":1,"k":2}]})", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto parsed = parse_member_arguments_json(c.text, "args");
    ASSERT_TRUE(parsed.ok()) << parsed.error().text();
    if (!c.argument) {
      EXPECT_EQ(parsed->duplicate.has_value(), false);
      continue;
    }
    ASSERT_TRUE(parsed->duplicate.has_value());
    EXPECT_EQ(parsed->duplicate->argument, *c.argument);
    EXPECT_EQ(parsed->duplicate->key, c.key);
  }
  auto parsed = parse_member_arguments_json(R"({"id":7,"args":{"transitionId":"wftrans_1"}})", "args");
  ASSERT_TRUE(parsed.ok());
  // The value is the whole request, with id and args together, not just the arguments that were
  // watched.
  EXPECT_EQ(parsed->value, Json({{"id", 7}, {"args", {{"transitionId", "wftrans_1"}}}}));
}

}  // namespace
}  // namespace lumeno::core
