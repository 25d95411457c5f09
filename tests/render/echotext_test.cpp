/*
 * Runs echoText over a table of inputs and compares each result with the exact expected bytes,
 * covering the 80-character limit, UTF-8 characters of one to four bytes and malformed bytes.
 */
#include "echotext.h"

#include <gtest/gtest.h>

namespace Zembrel {
namespace Render {
namespace {

// count is in pieces, not bytes: 80 times a two-byte character makes 160 bytes.
std::string times(size_t count, const std::string& piece)
{
  std::string result;
  for (size_t i = 0; i < count; ++i) result += piece;
  return result;
}

TEST(EchoText, TextUpTo80CharactersIsEchoedWholeAndLongerTextCutAtACharacter)
{
  const std::string ellipsis = "\u2026";
  struct Case {
    const char* name;
    std::string text;
    std::string echoed;
  };
  // The rows pin the limit to characters: 160 bytes of two-byte characters stay whole. A stray or
  // incomplete byte counts as one character, and the ellipsis comes on top of the 80.
  const Case cases[] = {
      {"empty", "", ""},
      {"short", "Cutoff", "Cutoff"},
      {"80 letters", times(80, "a"), times(80, "a")},
      {"81 letters", times(81, "a"), times(80, "a") + ellipsis},
      {"20 MiB", times(20 << 20, "a"), times(80, "a") + ellipsis},
      {"80 two-byte characters", times(80, "\u00e9"), times(80, "\u00e9")},
      {"two-byte characters", times(100, "\u00e9"), times(80, "\u00e9") + ellipsis},
      {"three-byte characters", times(100, "\u2212"), times(80, "\u2212") + ellipsis},
      {"four-byte characters", times(100, "\U0001f3b9"), times(80, "\U0001f3b9") + ellipsis},
      {"mixed", times(79, "a") + "\u221e" + "b", times(79, "a") + "\u221e" + ellipsis},
      {"bytes that continue no character", times(100, "\x80"), times(80, "\x80") + ellipsis},
      {"a lead byte without its continuation", times(100, "\xe2"), times(80, "\xe2") + ellipsis},
  };
  for (const Case& c : cases) {
    // Names the failing row in the test output.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(echoText(c.text), c.echoed);
  }
}

} // namespace
} // namespace Render
} // namespace Zembrel
