#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "api_dto/idea_records.h"
#include "api_dto/json_writer.h"
#include "core/json_text.h"

namespace lumeno::core {
namespace {

// The text written directly must be the text the tree would have given, byte for byte.
TEST(JsonWriter, strings_are_written_as_the_tree_writes_them) {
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
  };
  for (const auto& [label, text] : cases) {
    SCOPED_TRACE(label);
    std::string written = "[";
    append_json_string(written, text);
    EXPECT_EQ(written, "[" + compact_json(Json(text)));
  }
}

TEST(JsonWriter, integers_are_written_as_the_tree_writes_them) {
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
  for (const auto& rows : {std::vector<IdeaSummary>{}, std::vector<IdeaSummary>{filed},
                           std::vector<IdeaSummary>{filed, unfiled, filed}}) {
    Json tree = Json::array();
    IdeaSummariesText text;
    for (const auto& row : rows) {
      tree.push_back(idea_summary_to_json(row));
      text.add(row);
    }
    EXPECT_EQ(std::move(text).finish().text, compact_json(tree));
  }
}

}  // namespace
}  // namespace lumeno::core
