// SPDX-License-Identifier: GPL-3.0-or-later
#include "numbertext.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Zembrel {
namespace Render {
namespace {

TEST(DecimalNumbers, OnlyPlainDecimalsAreRead)
{
  struct Case {
    const char* text;
    // The longest leading part that forms a number counts, not the whole text: "1e" gives 1
    // because an exponent needs digits, and "0x10" gives the 0 before the x.
    size_t length; // characters read; 0: no number
    double value;
  };
  const Case cases[] = {
      {"500", 3, 500.0},    {"-0.25", 5, -0.25}, {"+.5", 3, 0.5}, {"5.", 2, 5.0},        {"1e3", 3, 1000.0},
      {"2.5E-2", 6, 0.025}, {"1e", 1, 1.0},      {"7e+", 1, 7.0}, {"0,5", 1, 0.0},       {"0x10", 1, 0.0},
      {"12 Hz", 2, 12.0},   {"nan", 0, 0.0},     {"inf", 0, 0.0}, {"-infinity", 0, 0.0}, {".", 0, 0.0},
      {"-", 0, 0.0},        {"", 0, 0.0},        {"On", 0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A value that no case expects, to show that the output is left alone when nothing was read.
    double value = -99.0;
    EXPECT_EQ(readDecimal(c.text, value), c.length);
    EXPECT_EQ(value, c.length > 0 ? c.value : -99.0);
  }
}

TEST(DecimalNumbers, AWholeNumberMustBeFinite)
{
  double value = 0.0;
  EXPECT_TRUE(isDecimal("0.75", value));
  EXPECT_EQ(value, 0.75);
  // Unlike readDecimal, this takes no blanks and no rest after the number. "1e999" is well formed
  // but too large for a double.
  for (const char* text : {"1e999", "0.5 ", " 0.5", "0,5", "nan", "inf", "0x1p-1", ""}) {
    SCOPED_TRACE(text);
    value = 3.0;
    EXPECT_FALSE(isDecimal(text, value));
    EXPECT_EQ(value, 3.0);
  }
}

TEST(DecimalNumbers, ValuesThePlugInWouldMisreadAreNamed)
{
  struct Case {
    const char* text;
    const char* problem;
  };
  // An empty problem means the text may go to the plug-in. A corrected spelling is offered for a
  // single comma; "1,2,3" has two and gets none.
  const Case cases[] = {
      {"500", ""},
      {" 0.8", ""},
      {"-1e-3", ""},
      {"500 Hz", ""}, // a unit after a space is the plug-in's to read
      {"On", ""},
      {"LP", ""},
      {"nan", "'nan' is not a number"},
      {"NaN", "'NaN' is not a number"},
      {"inf", "'inf' is not a number"},
      {"-Infinity", "'-Infinity' is not a number"},
      {"1e999", "'1e999' is too large a number"},
      {"0,5", "'0,5' is not a number; decimals take a point: 0.5"},
      {"-1,25e2", "'-1,25e2' is not a number; decimals take a point: -1.25e2"},
      {"1,2,3", "'1,2,3' is not a number"},
      {"0x10", "'0x10' is not a number"},
      {"12kHz", ""}, // a unit or prefix at once too
      {"1.5k", ""},
      {"-6dB", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(numberProblem(c.text), c.problem);
  }
}

TEST(DecimalNumbers, MagnitudesReadInTheUnitsBase)
{
  const struct {
    const char* text;
    double value;
  } cases[] = {
      {"800 Hz", 800.0}, {"1.25 kHz", 1250.0},   {"1.5k", 1500.0}, {"20.0 kHz", 20000.0}, {"250 ms", 0.25},
      {"1.50 s", 1.5},   {"\u22126.0 dB", -6.0}, {"+24 st", 24.0}, {"0.300", 0.3},        {"5 min", 5.0},
  };
  for (const auto& c : cases) {
    double value = 0.0;
    ASSERT_TRUE(magnitudeOf(c.text, value)) << c.text;
    EXPECT_DOUBLE_EQ(value, c.value) << c.text;
  }
  // Neither minus infinity nor a name has a magnitude, and both calls have to leave the 7 in
  // place.
  double value = 7.0;
  EXPECT_FALSE(magnitudeOf("\u2212\u221e dB", value));
  EXPECT_FALSE(magnitudeOf("LP", value));
  EXPECT_EQ(value, 7.0);
}

} // namespace
} // namespace Render
} // namespace Zembrel
