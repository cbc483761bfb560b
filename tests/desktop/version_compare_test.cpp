/*
 * Checks is_newer_version on pairs of version texts, which are compared piece by piece as numbers
 * after any leading small v is dropped. The answer is true only for a strictly greater candidate,
 * and when all shared pieces are equal the longer list wins.
 */
#include "desktop/platform/version_compare.h"

#include <gtest/gtest.h>

namespace lumeno::desktop {
namespace {

TEST(IsNewerVersion, ComparesNumberListsPieceByPiece) {
  struct Case {
    const char* label;
    const char* candidate;
    const char* reference;
    bool newer;
  };
  // A piece counts by its leading digits, or as 0 if it has none or exceeds 64 bits. So "1.1."
  // reads as 1, 1, 0 and beats 1, 1, while " 2.0" starts with a blank, reads as 0, 0 and loses to
  // "1.0".
  const Case cases[] = {
      {"greater minor", "1.2.0", "1.1.0", true},
      {"equal", "1.1.0", "1.1.0", false},
      {"lesser patch", "1.0.9", "1.1.0", false},
      {"numbers, not text", "1.10", "1.9", true},
      {"leading v", "v1.1.1", "1.1.0", true},
      {"leading v on both", "v1.1.0", "v1.1.0", false},
      {"many leading v", "vvv1.2", "1.1.9", true},
      {"capital V is not stripped", "V2.0.0", "1.1.0", false},
      {"extra piece is greater", "1.1.0", "1.1", true},
      {"missing piece is lesser", "1.1", "1.1.0", false},
      {"extra zero piece still greater", "1.1.0.0", "1.1.0", true},
      {"trailing dot adds a zero piece", "1.1.", "1.1", true},
      {"empty text is one zero piece", "", "0", false},
      {"anything beats empty when longer", "0.0", "", true},
      {"non-digit tail ignored", "1.2.0-beta", "1.2.0", false},
      {"rc tail ignored", "1.2rc1", "1.1.9", true},
      {"no leading digit counts as 0", "1.x.5", "1.0.4", true},
      {"piece without digits equals 0", "1.beta", "1.0", false},
      {"largest 64-bit value", "18446744073709551615", "18446744073709551614", true},
      {"overflow counts as 0", "18446744073709551616", "1", false},
      {"overflow equals 0", "1.99999999999999999999", "1.0", false},
      {"leading zeros", "1.01", "1.1", false},
      {"blank is not trimmed", " 2.0", "1.0", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(is_newer_version(c.candidate, c.reference), c.newer);
  }
}

}  // namespace
}  // namespace lumeno::desktop
