// SPDX-License-Identifier: GPL-3.0-or-later
#include "echotext.h"

#include <gtest/gtest.h>

namespace Zembrel {
namespace Render {
namespace {

// Counts pieces, not bytes: 100 times a two-byte character is a string of 200 bytes.
std::string times(size_t count, const std::string& piece)
{
  std::string result;
  for (size_t i = 0; i < count; ++i) result += piece;
  return result;
}

TEST(EchoText, TextUpTo80CharactersIsEchoedWholeAndLongerTextCutAtACharacter)
{
  // One character, added after the 80 that are kept, so a text that was cut comes out as 81
  // characters, or more where escapes are written out.
  const std::string ellipsis = "\u2026";
  struct Case {
    const char* name;
    std::string text;
    std::string echoed;
  };
  // The limit counts characters of the input, not bytes or columns of the output. In "mixed", 79
  // letters and the infinity sign make 80 characters in 82 bytes, so only the "b" gives way to the
  // ellipsis. In "an escape is never cut", the ESC byte is the 80th character and is written out
  // as the four characters \x1b, while "[2J" after it is dropped.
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
      {"bytes that continue no character", times(100, "\x80"), times(80, "?") + ellipsis},
      {"a lead byte without its continuation", times(100, "\xe2"), times(80, "?") + ellipsis},
      {"escapes count as one character", times(100, "\x1b"), times(80, "\\x1b") + ellipsis},
      {"an escape is never cut", times(79, "a") + "\x1b[2J", times(79, "a") + "\\x1b" + ellipsis},
  };
  for (const Case& c : cases) {
    // Names the case in a failure message, as all of them share the one expectation below.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(echoText(c.text), c.echoed);
  }
}

// What a terminal would act on is shown as an escape, bytes that are no
// UTF-8 as '?', everything else as it is.
TEST(PrintableText, ControlsBidirectionalMarksAndBrokenBytesBecomeVisible)
{
  struct Case {
    const char* name;
    // A std::string, not a char pointer, so that the NUL case can hold its zero byte; that case
    // also passes the length 3, because the constructor would otherwise stop at the NUL.
    std::string text;
    std::string shown;
  };
  // Each byte that belongs to no valid sequence gives its own '?': the cut sequence e2 88 becomes
  // two, the surrogate ed a0 80 three. Reading resumes right after them, so the 'z' behind a cut
  // sequence survives. The ranges are tested at their edges: U+009F is escaped but U+00A0 is not,
  // and U+10FFFF stays while the next code point is refused. One literal is split after \x80
  // because the 'b' would otherwise be read as another hex digit.
  const Case cases[] = {
      {"plain text", "Cutoff = 500 Hz", "Cutoff = 500 Hz"},
      {"letters of any language", "Gr\u00fc\u00dfe \u65e5\u672c \U0001f3b9 \u2212",
       "Gr\u00fc\u00dfe \u65e5\u672c \U0001f3b9 \u2212"},
      {"a screen clear and a title", "\x1b[2J \x1b]0;owned\x07 Cutoff", "\\x1b[2J \\x1b]0;owned\\x07 Cutoff"},
      {"NUL", std::string("a\0b", 3), "a\\x00b"},
      {"backspace, tab, line feed, carriage return", "a\b\t\n\rb", "a\\x08\\x09\\x0a\\x0db"},
      {"unit separator", "\x1f", "\\x1f"},
      {"DEL", "\x7f", "\\x7f"},
      {"space and tilde stay", " ~", " ~"},
      {"C1 controls", "\u0080\u009b\u009f", "\\u0080\\u009b\\u009f"},
      {"the first letter after C1", "\u00a0\u00e9", "\u00a0\u00e9"},
      {"bidirectional overrides and isolates", "\u202egnp.exe\u202a\u2066\u2069",
       "\\u202egnp.exe\\u202a\\u2066\\u2069"},
      {"direction marks", "\u200e\u200f\u061c", "\\u200e\\u200f\\u061c"},
      {"line and paragraph separators", "\u2028\u2029", "\\u2028\\u2029"},
      {"a stray continuation byte",
       "a\x80"
       "b",
       "a?b"},
      {"a cut sequence", "a\xe2\x88", "a??"},
      {"a cut sequence before ASCII", "\xe2\x88z", "??z"},
      {"an overlong slash", "\xc0\xaf", "??"},
      {"an overlong three-byte form", "\xe0\x80\xaf", "???"},
      {"a surrogate", "\xed\xa0\x80", "???"},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", "????"},
      {"bytes that start nothing", "\xf8\xff\xfe", "???"},
      {"the highest code point", "\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(printableText(c.text), c.shown);
    // A title or value echoed short is made printable alike.
    EXPECT_EQ(echoText(c.text), c.shown);
  }
}

} // namespace
} // namespace Render
} // namespace Zembrel
