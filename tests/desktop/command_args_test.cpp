/*
 * Checks how a command's JSON arguments are read into C++ values, and the exact sentence given
 * back when one is refused. The table tests pass rows to run_cases, which parses each row's JSON,
 * lets decode pick the typed reader, and compares the result as compact JSON text, so readers of
 * different return types share one check. Rejections are compared whole, which fixes the argument
 * name, the command name and the detail after them. The remaining tests call the reader directly
 * for what a row can't hold: record readers with their own callback, repeated fields, and numbers
 * built in code instead of parsed.
 */
#include "desktop/runtime/command_args.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api_dto/json_arguments.h"

namespace lumeno::desktop {
namespace {

using core::Json;

enum class Kind { Text, OptionalText, Integer, OptionalInteger, Boolean, OptionalBoolean, OptionalNumber, Unsigned32, TextList, OptionalTextList };

// Carries an error through unchanged and wraps a value as JSON, so decode has one return type
// whatever the reader yields. A list of texts becomes a JSON array and a u32 a JSON number.
template <class T>
core::Result<Json> as_json(core::Result<T> read) {
  if (!read.ok()) return read.error();
  return Json(*read);
}

// For an optional result this overload is the more specialized one, so it is chosen over the one
// above. An absent value becomes JSON null, which a table row writes as "null". The double
// dereference goes through the Result first and the optional second.
template <class T>
core::Result<Json> as_json(core::Result<std::optional<T>> read) {
  if (!read.ok()) return read.error();
  return read->has_value() ? Json(**read) : Json(nullptr);
}

// Turns the kind named in a row into a call of the matching reader. A new Kind needs a case here
// as well, or its rows end in the error after the switch.
core::Result<Json> decode(Kind kind, const CommandArgs& args, std::string_view key) {
  switch (kind) {
    case Kind::Text:
      return as_json(args.text(key));
    case Kind::OptionalText:
      return as_json(args.optional_text(key));
    case Kind::Integer:
      return as_json(args.integer(key));
    case Kind::OptionalInteger:
      return as_json(args.optional_integer(key));
    case Kind::Boolean:
      return as_json(args.boolean(key));
    case Kind::OptionalBoolean:
      return as_json(args.optional_boolean(key));
    case Kind::OptionalNumber:
      return as_json(args.optional_number(key));
    case Kind::Unsigned32:
      return as_json(args.unsigned32(key));
    case Kind::TextList:
      return as_json(args.text_list(key));
    case Kind::OptionalTextList:
      return as_json(args.optional_text_list(key));
  }
  // Reached when the kind matches no case. Without it the function would run off its end with no
  // value to return.
  return core::plain("unknown kind");
}

// One row of a table. The args member is JSON text and not a built value, so the numbers reach the
// reader with the types the parser gives them.
struct Case {
  const char* label;
  Kind kind;
  const char* args;
  const char* key;
  // A decoded value (as JSON text) or, for a refusal, the whole rejection text.
  bool ok;
  std::string expected;
};

// The command name is fixed to idea_add here, which is why the rejections in the tables name that
// command whatever argument they try.
void run_cases(const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    // Adds the row's label to a failure message, since all the rows fail at the same few source
    // lines.
    SCOPED_TRACE(c.label);
    Json args = Json::parse(c.args);
    CommandArgs reader("idea_add", args);
    core::Result<Json> read = decode(c.kind, reader, c.key);
    if (c.ok) {
      // An ASSERT leaves run_cases at once, so a row that is accepted or refused against
      // expectation hides the rows after it. It has to stop there: the next line dereferences the
      // value, which exists only on success.
      ASSERT_TRUE(read.ok()) << read.error().text();
      EXPECT_EQ(core::compact_json(*read), c.expected);
    } else {
      ASSERT_FALSE(read.ok()) << core::compact_json(*read);
      EXPECT_EQ(read.error().text(), c.expected);
    }
  }
}

// A required argument has three ways to fail, each with its own detail: no such key, a value of
// the wrong type, and a number of the right type outside the range. Null counts as a wrong type
// here and not as a missing key.
TEST(CommandArgs, required_arguments_must_be_present_and_of_their_kind) {
  // The integer rows sit on the limits. 9223372036854775807 is 2^63 - 1 and is read, one more is
  // an invalid value for i64. For u32 the limit is 2^32 - 1, so 4294967295 passes while 4294967296
  // and -1 are refused. 2.0 is refused although it is whole, because its written form makes it a
  // floating point number.
  run_cases({
      {"text", Kind::Text, R"({"title":"Hello"})", "title", true, R"("Hello")"},
      {"empty text is a text", Kind::Text, R"({"title":""})", "title", true, R"("")"},
      {"missing key", Kind::Text, R"({"body":"x"})", "title", false,
       "invalid args `title` for command `idea_add`: command idea_add missing required key title"},
      {"null where a text is required", Kind::Text, R"({"title":null})", "title", false,
       "invalid args `title` for command `idea_add`: invalid type: null, expected a string"},
      {"number for a text", Kind::Text, R"({"title":5})", "title", false,
       "invalid args `title` for command `idea_add`: invalid type: integer `5`, expected a string"},
      {"key case matters", Kind::Text, R"({"Title":"x"})", "title", false,
       "invalid args `title` for command `idea_add`: command idea_add missing required key title"},
      {"snake_case key is not the camelCase key", Kind::Text, R"({"folder_id":"x"})", "folderId", false,
       "invalid args `folderId` for command `idea_add`: command idea_add missing required key folderId"},
      {"integer", Kind::Integer, R"({"dueAt":-17})", "dueAt", true, "-17"},
      {"largest integer", Kind::Integer, R"({"dueAt":9223372036854775807})", "dueAt", true, "9223372036854775807"},
      {"integer out of range", Kind::Integer, R"({"dueAt":9223372036854775808})", "dueAt", false,
       "invalid args `dueAt` for command `idea_add`: invalid value: integer `9223372036854775808`, expected i64"},
      {"fraction for an integer", Kind::Integer, R"({"dueAt":2.5})", "dueAt", false,
       "invalid args `dueAt` for command `idea_add`: invalid type: floating point `2.5`, expected i64"},
      {"whole float for an integer", Kind::Integer, R"({"dueAt":2.0})", "dueAt", false,
       "invalid args `dueAt` for command `idea_add`: invalid type: floating point `2.0`, expected i64"},
      {"string for an integer", Kind::Integer, R"({"dueAt":"5"})", "dueAt", false,
       "invalid args `dueAt` for command `idea_add`: invalid type: string \"5\", expected i64"},
      {"boolean", Kind::Boolean, R"({"allDay":false})", "allDay", true, "false"},
      {"number for a boolean", Kind::Boolean, R"({"allDay":1})", "allDay", false,
       "invalid args `allDay` for command `idea_add`: invalid type: integer `1`, expected a boolean"},
      {"u32", Kind::Unsigned32, R"({"limit":4294967295})", "limit", true, "4294967295"},
      {"negative u32", Kind::Unsigned32, R"({"limit":-1})", "limit", false,
       "invalid args `limit` for command `idea_add`: invalid value: integer `-1`, expected u32"},
      {"u32 too large", Kind::Unsigned32, R"({"limit":4294967296})", "limit", false,
       "invalid args `limit` for command `idea_add`: invalid value: integer `4294967296`, expected u32"},
      {"list of texts", Kind::TextList, R"({"ids":["idea_b","idea_a"]})", "ids", true, R"(["idea_b","idea_a"])"},
      {"empty list", Kind::TextList, R"({"ids":[]})", "ids", true, "[]"},
      {"list with a number", Kind::TextList, R"({"ids":["idea_a",3]})", "ids", false,
       "invalid args `ids` for command `idea_add`: invalid type: integer `3`, expected a string"},
      {"text for a list", Kind::TextList, R"({"ids":"idea_a"})", "ids", false,
       "invalid args `ids` for command `idea_add`: invalid type: string \"idea_a\", expected a sequence"},
      {"object for a list", Kind::TextList, R"({"ids":{}})", "ids", false,
       "invalid args `ids` for command `idea_add`: invalid type: map, expected a sequence"},
  });
}

// Absence and null give the same result, but optional does not mean lenient: a value that is
// present must still have the right type, or the whole read fails instead of counting as absent.
TEST(CommandArgs, an_optional_argument_given_as_null_is_absent) {
  // The row that reads 10 expects "10.0" because the optional number comes back as a double, and a
  // double is printed with its fraction. The reverse is not allowed: 1.5 for an optional integer
  // is refused, not rounded.
  run_cases({
      {"text missing", Kind::OptionalText, R"({})", "folderId", true, "null"},
      {"text null", Kind::OptionalText, R"({"folderId":null})", "folderId", true, "null"},
      {"text given", Kind::OptionalText, R"({"folderId":"idea_folder_1"})", "folderId", true, R"("idea_folder_1")"},
      {"text of the wrong kind", Kind::OptionalText, R"({"folderId":[]})", "folderId", false,
       "invalid args `folderId` for command `idea_add`: invalid type: sequence, expected a string"},
      {"integer null", Kind::OptionalInteger, R"({"dueAt":null})", "dueAt", true, "null"},
      {"integer given", Kind::OptionalInteger, R"({"dueAt":12})", "dueAt", true, "12"},
      {"integer fraction", Kind::OptionalInteger, R"({"dueAt":1.5})", "dueAt", false,
       "invalid args `dueAt` for command `idea_add`: invalid type: floating point `1.5`, expected i64"},
      {"boolean null", Kind::OptionalBoolean, R"({"allDay":null})", "allDay", true, "null"},
      {"boolean given", Kind::OptionalBoolean, R"({"allDay":true})", "allDay", true, "true"},
      {"number null", Kind::OptionalNumber, R"({"x":null})", "x", true, "null"},
      {"number from an integer", Kind::OptionalNumber, R"({"x":10})", "x", true, "10.0"},
      {"number string", Kind::OptionalNumber, R"({"x":"10"})", "x", false,
       "invalid args `x` for command `idea_add`: invalid type: string \"10\", expected f64"},
      {"list null", Kind::OptionalTextList, R"({"ids":null})", "ids", true, "null"},
      {"list given", Kind::OptionalTextList, R"({"ids":["a"]})", "ids", true, R"(["a"])"},
  });
}

// With arguments such as ["title"], a required key is reported as missing, with no word about the
// array, and an optional key reads as absent. An array element or a bare string equal to the key's
// name does not count as the key.
TEST(CommandArgs, arguments_that_are_no_object_count_as_an_object_without_keys) {
  run_cases({
      {"array", Kind::Text, R"(["title"])", "title", false,
       "invalid args `title` for command `idea_add`: command idea_add missing required key title"},
      {"null", Kind::OptionalText, "null", "title", true, "null"},
      {"string", Kind::OptionalText, R"("title")", "title", true, "null"},
  });
}

TEST(CommandArgs, a_record_reader_gets_the_value_and_its_failure_becomes_the_detail) {
  Json args = Json::parse(R"({"workflowState":null,"unknown":1})");
  CommandArgs reader("workflow_state_save", args);
  // Stands in for a record's own parser. Its error holds the detail alone; the reader puts the
  // argument and command names in front.
  auto refuse = [](const Json& value) -> core::Result<int> {
    if (!value.is_object()) return core::plain(invalid_type_detail(value, "struct WorkflowState"));
    return 1;
  };
  // The key is present with null, and that null is handed to the callback, which refuses it. A
  // record reader therefore sees null as a value.
  auto read = reader.record("workflowState", refuse);
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error().text(),
            "invalid args `workflowState` for command `workflow_state_save`: invalid type: null, expected struct "
            "WorkflowState");
  // For a key that isn't there the detail is the missing-key sentence and not the callback's text.
  auto missing = reader.record("transition", refuse);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().text(),
            "invalid args `transition` for command `workflow_state_save`: command workflow_state_save missing "
            "required key transition");
}

TEST(CommandArgs, a_record_refuses_a_field_given_twice_within_it) {
  // Parsing succeeds in spite of the repeated id. The repeat is reported beside the value and has
  // to be passed to CommandArgs as its third argument for record to see it.
  auto parsed = core::parse_arguments_json(R"({"workflowState":{"id":"a","id":"b"},"transition":{"id":"c"}})");
  ASSERT_TRUE(parsed.ok());
  CommandArgs reader("workflow_state_save", parsed->value, parsed->duplicate);
  int reads = 0;
  // Counts its own calls, so the test can tell a refusal made before the callback from one made
  // after it.
  auto count = [&reads](const Json&) -> core::Result<int> { return ++reads; };
  auto read = reader.record("workflowState", count);
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error().text(),
            "invalid args `workflowState` for command `workflow_state_save`: duplicate field `id`");
  // The repeat lies inside workflowState, so transition is still read. That is the one call
  // counted below: the refused record never reached its callback.
  EXPECT_TRUE(reader.record("transition", count).ok()) << "the repeat belongs to another argument";
  EXPECT_EQ(reads, 1);
}

// A caller in the same process builds its numbers in code, where a non-negative one is signed.
TEST(CommandArgs, an_unsigned_argument_built_in_code_is_read_like_parsed_text) {
  // Hides the Case used by the tables above, because this one holds a built JSON value where the
  // other holds text.
  struct Case {
    Json limit;
    std::string outcome;
  };
  // The int64_t casts make each number signed. A reader that accepted unsigned JSON numbers alone
  // would refuse 20, 0 and 4294967295 here, though it would accept the same digits from parsed
  // text.
  const std::vector<Case> cases = {
      {Json(int64_t{20}), "20"},
      {Json(int64_t{0}), "0"},
      {Json(int64_t{4294967295}), "4294967295"},
      {Json(int64_t{-1}), "invalid args `limit` for command `idea_search`: invalid value: integer `-1`, expected u32"},
      {Json(int64_t{4294967296}),
       "invalid args `limit` for command `idea_search`: invalid value: integer `4294967296`, expected u32"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(core::compact_json(c.limit));
    Json args = {{"limit", c.limit}};
    auto read = CommandArgs("idea_search", args).unsigned32("limit");
    // Folds success and refusal into one string, so a single comparison covers both: "20" for a
    // value read, the full sentence for a refusal.
    EXPECT_EQ(read.ok() ? std::to_string(*read) : read.error().text(), c.outcome);
  }
}

}  // namespace
}  // namespace lumeno::desktop
