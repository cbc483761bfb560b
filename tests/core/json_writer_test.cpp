/*
 * Compares JSON text written straight into a string with what compact_json gives for the same data
 * held as a Json tree. The tree is the reference, so expected texts are built by code and a change
 * to one side alone fails here. Strings and integers come first, then the idea summary lists and
 * journal lines.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "api_dto/idea_records.h"
#include "api_dto/json_writer.h"
#include "core/json_text.h"
#include "core/operation_log.h"

namespace lumeno::core {
namespace {

// The text written directly must be the text the tree would have given, byte for byte.
TEST(JsonWriter, strings_are_written_as_the_tree_writes_them) {
  // All 32 control characters, 0x00 to 0x1F, joined in a loop; the first is a NUL, which would end
  // a plain string literal.
  std::string every_control;
  for (char c = 0; c < 0x20; ++c) every_control.push_back(c);
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"empty", ""},
      {"plain", "lantern plan 7"},
      {"quote and backslash", "say \"hi\" \\ there"},
      {"every control character", every_control},
      {"delete and slash", "\x7f/</script>"},
      {"non-ASCII", "\xe4\xb8\xad\xe6\x96\x87 caf\xc3\xa9 \xf0\x9f\x98\x80"},
      {"lone continuation byte", "a\x80z"},
      {"cut short", "ab\xe4\xb8"},
      {"overlong", "\xc0\xaf"},
      {"surrogate half", "\xed\xa0\x80"},
      {"invalid with escapes", "\"\xff\n"},
      {"long ASCII run then invalid", std::string(40, 'a') + "\xfe"},
      {"non-ASCII inside a long run", std::string(13, 'a') + "\xc3\xa9" + std::string(13, 'b')},
  };
  // Every escape at every position of a text long enough to be read eight bytes at a time.
  std::vector<std::pair<std::string, std::string>> placed;
  // Twenty characters make two blocks of eight and a rest of four, so each escape is met in both
  // blocks and in the rest.
  for (char special : {'"', '\\', '\n', '\x01', '\x1f'}) {
    for (size_t at = 0; at < 20; ++at) {
      std::string text(20, 'x');
      text[at] = special;
      placed.emplace_back("escape " + std::to_string(int(special)) + " at " + std::to_string(at), text);
    }
  }
  for (const auto& [label, text] : placed) {
    SCOPED_TRACE(label);
    std::string written;
    append_json_string(written, text);
    EXPECT_EQ(written, compact_json(Json(text)));
  }
  for (const auto& [label, text] : cases) {
    SCOPED_TRACE(label);
    // The bracket is there before the call, so the case also fails if the writer replaces the
    // string instead of appending to it.
    std::string written = "[";
    append_json_string(written, text);
    // Appended, not "[" + ...: g++ 12 at -O3 takes that insert for an overlapping copy (-Wrestrict).
    std::string expected = "[";
    expected += compact_json(Json(text));
    EXPECT_EQ(written, expected);
  }
}

TEST(JsonWriter, integers_are_written_as_the_tree_writes_them) {
  // The smallest int64_t has no positive counterpart in the type, so a writer that simply negates
  // it before taking digits would overflow.
  for (int64_t value : {int64_t{0}, int64_t{-1}, int64_t{1797500181275}, std::numeric_limits<int64_t>::min(),
                        std::numeric_limits<int64_t>::max()}) {
    std::string written;
    append_json_integer(written, value);
    EXPECT_EQ(written, compact_json(Json(value)));
  }
}

TEST(JsonWriter, summary_lists_are_written_as_their_arrays_of_objects) {
  IdeaSummary filed{IdeaId{"idea_1"}, "t\"1\xe2\x80\xa8", "wfstate_inbox", IdeaFolderId{"idea_folder_9"}, -3, 5, 6};
  IdeaSummary unfiled{IdeaId{"idea_2"}, "", "wfstate_review", std::nullopt, 0, 1797500181275, 1797500181276};
  // Zero, one and three rows cover the empty array, an element without a comma and commas between
  // elements. The two rows also differ in having a folder or none.
  for (const auto& rows : {std::vector<IdeaSummary>{}, std::vector<IdeaSummary>{filed},
                           std::vector<IdeaSummary>{filed, unfiled, filed}}) {
    Json tree = Json::array();
    IdeaSummariesText text;
    for (const auto& row : rows) {
      tree.push_back(idea_summary_to_json(row));
      text.add(row.view());
    }
    EXPECT_EQ(std::move(text).finish().text, compact_json(tree));
  }
}

// The journal line is written around the payload's text; it must read as the object would.
TEST(JsonWriter, journal_lines_are_written_as_their_objects) {
  Json payload = {{"title", "say \"hi\"\n"}, {"body", "\xe4\xb8\xad"}, {"folder_id", nullptr}, {"nested", {{"b", 1}, {"a", {1, 2}}}}};
  OperationLogEntry with_actor{"op_1", "device_\x01", "agent", "actor \"7\"", "idea", "idea_9", "idea.create",
                               compact_json(payload), std::nullopt, std::nullopt, 1797500181275};
  OperationLogEntry without_actor = with_actor;
  // A missing actor must still appear, as null; the tree below keeps the key in both cases.
  without_actor.actor_id.reset();
  without_actor.payload_json = compact_json(Json::object());
  for (const auto& entry : {with_actor, without_actor}) {
    // The payload is parsed back before it enters the tree, so it is compared as a nested object;
    // put in as text it would become a quoted string.
    Json tree = {
        {"actor_id", entry.actor_id ? Json(*entry.actor_id) : Json(nullptr)},
        {"actor_type", entry.actor_type},
        {"created_at", entry.created_at},
        {"device_id", entry.device_id},
        {"entity_id", entry.entity_id},
        {"entity_type", entry.entity_type},
        {"id", entry.id},
        {"operation_type", entry.operation_type},
        {"payload", Json::parse(entry.payload_json)},
    };
    // The newline is part of the line, since the journal holds one object per line.
    EXPECT_EQ(ops_journal_line(entry), compact_json(tree) + "\n");
  }
}

}  // namespace
}  // namespace lumeno::core
