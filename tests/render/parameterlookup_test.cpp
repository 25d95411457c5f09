// SPDX-License-Identifier: GPL-3.0-or-later
#include "parameterlookup.h"

#include <gtest/gtest.h>

namespace Zembrel {
namespace Render {
namespace {

// Checks that names typed by a user resolve to entries of a parameter list, and that names which
// don't resolve yield near matches. The lookup tests compare positions in the list, with -1 for no
// result; the suggestion tests compare whole ordered lists. Reordering or adding entries here
// shifts the expected indices and may change the suggestions.
const std::vector<ParameterName> parameters = {
    {27, "Cutoff", "Cutoff"},          {38, "CutoffAmount", "CutoffAmount"},
    {28, "Resonance", "Resonance"},    {18, "FM Osc1 to Sync1", "FM Osc1 to Sync1"},
    {49, "ModNoise", "LFO/Noise Mix"}, {21, "Gain", "Gain"},
    {22, "GainAttack", "GainAttack"},  {40, "Key to Cutoff", "Key to Cutoff"},
};

TEST(ParameterLookup, FindsByTitleShortTitleOrLooseSpelling)
{
  struct Case {
    const char* asked;
    int index;
  };
  // The index is the position in the list, not the number an entry starts with: "Cutoff" gives 0,
  // not 27. "Cutof" gives -1, as a partial name is no loose match.
  const Case cases[] = {
      {"Cutoff", 0},           {"CutoffAmount", 1},  {"LFO/Noise Mix", 4}, {"ModNoise", 4}, {"cutoff", 0},
      {"fm osc1 to sync1", 3}, {"FMOsc1toSync1", 3}, {"GAIN", 5},          {"Cutof", -1},   {"", -1},
      {"Gain Attack", 6},
  };
  for (const Case& c : cases) EXPECT_EQ(findParameter(parameters, c.asked), c.index) << c.asked;
}

TEST(ParameterLookup, ALooseSpellingThatFitsTwoParametersFindsNeither)
{
  const std::vector<ParameterName> clashing = {{1, "Drive", ""}, {2, "drive", ""}};
  EXPECT_EQ(findParameter(clashing, "Drive"), 0); // exact match wins
  EXPECT_EQ(findParameter(clashing, "DRIVE"), -1);
}

TEST(ParameterLookup, SuggestsTheClosestTitlesBestFirst)
{
  struct Case {
    const char* asked;
    std::vector<std::string> suggested;
  };
  // "tocut" matches across the space in "Key to Cutoff"; "Gian" has two letters swapped.
  const Case cases[] = {
      {"Cutof", {"Cutoff", "CutoffAmount", "Key to Cutoff"}},
      {"cut", {"Cutoff", "CutoffAmount", "Key to Cutoff"}},
      {"tocut", {"Key to Cutoff"}},
      {"Resonanse", {"Resonance"}},
      {"Gian", {"Gain"}},
      {"Wobble", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(closestTitles(parameters, c.asked), c.suggested) << c.asked;
}

TEST(ParameterLookup, SuggestsClosestNamesOfAnyListIgnoringCaseAndSpaces)
{
  const std::vector<std::string> presets = {"Warm Pad", "Glass Pad", "Round Sub Bass", "Reese Bass", "Wind"};
  EXPECT_EQ(closestNames(presets, "warm padd"), (std::vector<std::string> {"Warm Pad"}));
  // Best first is not list order: Reese Bass leads although Round Sub Bass is listed before it.
  EXPECT_EQ(closestNames(presets, "BASS"), (std::vector<std::string> {"Reese Bass", "Round Sub Bass"}));
  EXPECT_EQ(closestNames(presets, "roundsub"), (std::vector<std::string> {"Round Sub Bass"}));
  EXPECT_EQ(closestNames(presets, "pad", 1), (std::vector<std::string> {"Warm Pad"}));
  EXPECT_TRUE(closestNames(presets, "Trumpet").empty());
}

// Several titles contain an "a", so the limit decides the size.
TEST(ParameterLookup, SuggestionsAreLimitedInNumber) { EXPECT_EQ(closestTitles(parameters, "a", 2).size(), 2u); }

} // namespace
} // namespace Render
} // namespace Zembrel
