// SPDX-License-Identifier: GPL-3.0-or-later
#include "warninglist.h"

#include <gtest/gtest.h>

namespace Zembrel {
namespace Render {
namespace {

// Feeds warnings of several kinds into a WarningList and compares its lines with the expected
// text. The shown warnings keep the order they were added in, across kinds, and the summaries
// follow after all of them.
TEST(WarningList, EachKindShowsItsFirstTenAndSumsUpTheRestInOneLine)
{
  WarningList warnings;
  std::vector<std::string> expected;
  for (int i = 1; i <= 25; ++i) {
    warnings.add("parameters set again", "again " + std::to_string(i));
    if (i <= 10) expected.push_back("again " + std::to_string(i));
    // The even numbers up to 25 make 12 warnings; the tenth is number 20, so 22 and 24 are left
    // for the summary.
    if (i % 2 == 0) {
      warnings.add("values outside their range", "outside " + std::to_string(i));
      if (i <= 20) expected.push_back("outside " + std::to_string(i));
    }
  }
  warnings.add("unknown things", "unknown");
  expected.push_back("unknown");
  expected.push_back("15 more parameters set again (only the first 10 are shown)");
  expected.push_back("2 more values outside their range (only the first 10 are shown)");
  EXPECT_EQ(warnings.lines(), expected);
}

TEST(WarningList, TenOfAKindNeedNoSummary)
{
  WarningList warnings;
  for (int i = 0; i < 10; ++i) warnings.add("kind", "warning");
  // Equal texts are not merged: each of the ten keeps its line.
  EXPECT_EQ(warnings.lines(), std::vector<std::string>(10, "warning"));
  EXPECT_TRUE(WarningList().lines().empty());
}

} // namespace
} // namespace Render
} // namespace Zembrel
