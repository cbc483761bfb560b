/*
 * Pins down which titles validate_title accepts, by running one loop over a table of texts and
 * expected refusals. Two measures are kept apart: emptiness is judged after Unicode white space is
 * trimmed, while the limit of 200 counts the characters of the text as given, outer blanks
 * included.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/title.h"
#include "support/repeat.h"

namespace lumeno::core {
namespace {

using testing::repeat;

TEST(TitleCheck, EmptinessAfterUnicodeTrimAndLengthInScalarsOfTheUntrimmedText) {
  const std::string ideographic_space = "\u3000";
  struct Case {
    std::string label;
    std::string text;
    // No value means the text must pass.
    std::optional<std::string> refusal;
  };
  // The limit counts neither bytes nor trimmed text. 190 letters and 15 blanks make 205 and are
  // refused; 199 letters between two ideographic spaces make 201 and are refused, while 198 make
  // exactly 200 and pass.
  const Case cases[] = {
      {"empty", "", "title cannot be empty"},
      {"blanks only", "   ", "title cannot be empty"},
      {"tabs and newlines", "\t\n\r ", "title cannot be empty"},
      {"ideographic spaces only", ideographic_space + ideographic_space, "title cannot be empty"},
      {"no-break and line separator", "\u00a0\u2028", "title cannot be empty"},
      {"zero width space is not white space", "\u200b", std::nullopt},
      {"one character", "a", std::nullopt},
      {"leading blank passes", " idea", std::nullopt},
      {"200 ascii", repeat("a", 200), std::nullopt},
      {"201 ascii", repeat("a", 201), "title exceeds 200 characters"},
      {"200 chinese (600 bytes)", repeat("\u60f3", 200), std::nullopt},
      {"201 chinese", repeat("\u60f3", 201), "title exceeds 200 characters"},
      {"200 astral scalars (800 bytes)", repeat("\U0001F600", 200), std::nullopt},
      {"190 characters and 15 blanks", repeat("a", 190) + repeat(" ", 15), "title exceeds 200 characters"},
      {"199 characters inside ideographic spaces", ideographic_space + repeat("a", 199) + ideographic_space,
       "title exceeds 200 characters"},
      {"198 characters inside ideographic spaces", ideographic_space + repeat("a", 198) + ideographic_space,
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Status checked = validate_title(c.text);
    if (!c.refusal) {
      EXPECT_TRUE(checked.ok()) << checked.error().text();
      continue;
    }
    ASSERT_FALSE(checked.ok());
    // Compares the whole error, so the field name "title" has to match as well as the message.
    EXPECT_EQ(checked.error(), Error(CoreError::validation("title", *c.refusal)));
  }
}

}  // namespace
}  // namespace lumeno::core
