// SPDX-License-Identifier: GPL-3.0-or-later
#include "parameter/parameterconversion.h"

#include <gtest/gtest.h>

#include <limits>
#include <type_traits>
#include <vector>

using namespace Steinberg::Synth;

// Checks how a ParameterBlock holds its values and how they convert to and from the normalized
// range 0 to 1. storeNormalized writes one field by id as a switch, an index or a plain number,
// and normalizedValue reads it back, so most checks are round trips through the two. Field
// visitors supply the ids, whose order matters because the stored state is a leading part of the
// same sequence.
TEST(ParameterBlock, DefaultsAndMemberOrder)
{
  const ParameterBlock block;
  EXPECT_EQ(block.osc1PTROrder, 7);
  EXPECT_EQ(block.osc2PTROrder, 7);
  EXPECT_EQ(block.modNoise, 0.01);
  EXPECT_EQ(block.cutoff, 1.0);
  EXPECT_EQ(block.gain, 0.5);

  std::vector<int32_t> ids;
  int switchesOn = 0;
  forEachField(block, [&](int32_t id, const auto& field) {
    ids.push_back(id);
    // The type test is made at compile time, so only bool fields are counted and the others need
    // no conversion.
    if constexpr (std::is_same_v<std::decay_t<decltype(field)>, bool>) switchesOn += field;
  });
  EXPECT_EQ(switchesOn, 0);
  ASSERT_EQ(ids.size(), 58u);
  std::vector<int32_t> expected;
  for (int32_t id = 0; id <= 14; ++id) expected.push_back(id);
  // Id 15 comes after 17, so the members do not follow the order of their ids.
  expected.insert(expected.end(), {16, 17, 15});
  for (int32_t id = 18; id <= 57; ++id) expected.push_back(id);
  EXPECT_EQ(ids, expected);

  // The state stream's fields are the first 54 of them.
  std::vector<int32_t> stored;
  forEachStoredField(block, [&](int32_t id, const auto&) { stored.push_back(id); });
  // The stored part ends with id 53 and leaves out 54 to 57.
  EXPECT_EQ(stored, std::vector<int32_t>(expected.begin(), expected.begin() + 54));
  EXPECT_EQ(block.volume, 1.0);
  EXPECT_EQ(block.expression, 1.0);
  EXPECT_EQ(block.pitchBend, 0.5);
  EXPECT_EQ(block.sustainPedal, 0);
}

TEST(ParameterConversion, NormalizedToStored)
{
  struct Case {
    ParameterID id;
    double normalized;
    double expectedNormalizedBack; // what the block then reports
  };
  // An index with n steps has n + 1 equal ranges and reads back as index / n. With n = 11, 0.08 *
  // 12 = 0.96 gives index 0 and 0.09 * 12 = 1.08 gives 1; 1.0 would give 12 and is held at 11.
  // Switches turn on only above 0.5, and plain numbers are limited to 0 and 1.
  const Case cases[] = {
      {ParameterID::osc1PTROrder, 1.0, 1.0},       // index 11, never 12
      {ParameterID::osc1PTROrder, 0.5, 6.0 / 11},  // index 6
      {ParameterID::osc1PTROrder, 0.999, 1.0},     // 11
      {ParameterID::osc1PTROrder, 0.08, 0.0},      // 0
      {ParameterID::osc1PTROrder, 0.09, 1.0 / 11}, // 1
      {ParameterID::osc2SyncType, 0.74, 2.0 / 3},  // 2
      {ParameterID::osc2SyncType, 0.75, 1.0},      // 3
      {ParameterID::filterType, 0.8, 1.0},         // 4
      {ParameterID::filterType, 0.79, 0.75},       // 3
      {ParameterID::filterShaper, -0.5, 0.0},
      {ParameterID::bypass, 0.5, 0.0},
      {ParameterID::bypass, 0.5000001, 1.0},
      {ParameterID::osc1PhaseLock, 0.51, 1.0},
      {ParameterID::cutoff, 0.25, 0.25},
      {ParameterID::cutoff, 1.5, 1.0},
      {ParameterID::cutoff, -2.0, 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "id " << idNumber(c.id) << " value " << c.normalized);
    ParameterBlock block;
    storeNormalized(block, c.id, c.normalized);
    EXPECT_DOUBLE_EQ(normalizedValue(block, c.id), c.expectedNormalizedBack);
  }
}

TEST(ParameterConversion, NonNumbersStoreZero)
{
  const double inf = std::numeric_limits<double>::infinity();
  for (double bad : {std::numeric_limits<double>::quiet_NaN(), -inf}) {
    ParameterBlock block;
    // Starting from values other than zero shows that the bad input is written as zero, not
    // ignored.
    block.bypass = true;
    block.filterType = 3;
    storeNormalized(block, ParameterID::bypass, bad);
    storeNormalized(block, ParameterID::filterType, bad);
    storeNormalized(block, ParameterID::modNoise, bad);
    EXPECT_FALSE(block.bypass);
    EXPECT_EQ(block.filterType, 0);
    EXPECT_EQ(block.modNoise, 0.0);
  }
  ParameterBlock block;
  // Positive infinity is limited like any value that is too large and gives the top index.
  storeNormalized(block, ParameterID::osc1PTROrder, inf);
  EXPECT_EQ(block.osc1PTROrder, 11);
}

TEST(ParameterConversion, UnknownIdsAreIgnored)
{
  ParameterBlock block;
  // 58 is the first id past the last field.
  storeNormalized(block, 58, 0.3);
  storeNormalized(block, -1, 0.3);
  storeNormalized(block, 1000, 0.3);
  const ParameterBlock defaults;
  forEachField(block, [&](int32_t id, const auto&) {
    EXPECT_EQ(normalizedValue(block, id), normalizedValue(defaults, id)) << id;
  });
}

TEST(ParameterConversion, EveryIndexSurvivesTheRoundTrip)
{
  for (int32_t id = 0; id < parameterCount; ++id) {
    const int32_t n = stepCount(id);
    // Ids without steps have no index to test and are skipped by n > 0.
    for (int32_t index = 0; index <= n && n > 0; ++index) {
      EXPECT_EQ(indexFromNormalized(normalizedFromIndex(index, n), n), index) << id << " " << index;
    }
  }
  // The exact comparison expects a product with the rounded reciprocal of 11, which need not equal
  // 7.0 / 11 in the last bit.
  EXPECT_EQ(normalizedFromIndex(7, 11), 7 * 0.09090909090909091);
  EXPECT_EQ(normalizedFromIndex(3, 3), 1.0);
}
