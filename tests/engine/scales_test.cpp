// SPDX-License-Identifier: GPL-3.0-or-later
#include "parameter/scales.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using Ondrel::Scales;

namespace {

// One scale with the values it must produce. The scale is held by reference, so the tests run on
// the shared object itself and not on a copy.
struct LogCase {
  const char* name;
  const Ondrel::LogScale<double>& scale;
  // The exponent follows from the other four: ((anchorValue - min) / (max - min)) = anchorRatio ^
  // expo. For cutoff, 780 / 19980 = 0.03904 and log(0.03904) / log(0.5) = 4.6789. Changing a range
  // or an anchor therefore means changing expo too.
  double min, max, anchorRatio, anchorValue, expo;
};

const std::vector<LogCase>& logCases()
{
  // Built on the first call and kept, so the returned reference stays valid for the whole run.
  static const std::vector<LogCase> cases = {
      {"oscGain", Scales::oscGain, 0, 1, 0.75, 0.5, 2.409421},
      {"fmToSync", Scales::fmToSync, 0, 1, 0.5, 0.1, 3.321928},
      {"fmToFreq", Scales::fmToFreq, 0, 1, 0.5, 0.1, 3.321928},
      {"gain", Scales::gain, 0, 4, 0.75, 1, 4.818842},
      {"envelopeA", Scales::envelopeA, 0.0001, 16, 0.5, 1, 4.000135},
      {"envelopeD", Scales::envelopeD, 0.0001, 16, 0.5, 1, 4.000135},
      {"envelopeS", Scales::envelopeS, 0, 0.9995, 0.5, 0.3, 1.736244},
      {"envelopeR", Scales::envelopeR, 0.001, 16, 0.5, 2, 3.000631},
      {"cutoff", Scales::cutoff, 20, 20000, 0.5, 800, 4.678939},
      {"resonance", Scales::resonance, 0.001, 1, 0.5, 0.3, 1.740339},
      {"feedback", Scales::feedback, 0, 1, 0.5, 0.3, 1.736966},
      {"saturation", Scales::saturation, 0.01, 8, 0.3, 0.5, 2.318608},
      {"modEnvAttack", Scales::modEnvAttack, 0, 4, 0.5, 0.5, 3},
      {"modEnvCurve", Scales::modEnvCurve, 1, 96, 0.5, 8, 3.762501},
      {"lfoFrequency", Scales::lfoFrequency, 0.01, 20, 0.5, 1, 4.335706},
      {"modToFreq", Scales::modToFreq, 0, 16, 0.5, 1, 4},
      {"modToSync", Scales::modToSync, 0, 16, 0.5, 1, 4},
  };
  return cases;
}

// A straight line is fixed by its two ends, so no anchor or exponent is listed.
struct LinearCase {
  const char* name;
  const Ondrel::LinearScale<double>& scale;
  double min, max;
};

const std::vector<LinearCase>& linearCases()
{
  static const std::vector<LinearCase> cases = {
      {"semi", Scales::semi, -24, 24},         {"cent", Scales::cent, -100, 100},
      {"sync", Scales::sync, 0.01, 16},        {"cutoffAmount", Scales::cutoffAmount, -1, 1},
      {"keyAmount", Scales::keyAmount, -1, 1},
  };
  return cases;
}

const double notANumber = std::numeric_limits<double>::quiet_NaN();

} // namespace

TEST(LogScale, ExponentEndsAndAnchorOfEveryObject)
{
  for (const auto& c : logCases()) {
    SCOPED_TRACE(c.name);
    // The tolerance is relative because the table gives the exponents rounded to about seven
    // digits.
    EXPECT_NEAR(c.scale.expo, c.expo, 5e-7 * c.expo);
    // The ends are compared exactly: a parameter at 0 or 1 must give the range's limit without
    // rounding error.
    EXPECT_EQ(c.scale.map(0.0), c.min);
    EXPECT_EQ(c.scale.map(1.0), c.max);
    // Scaled by the maximum, as the rounding error grows with the range: 2e-8 for cutoff, 1e-12
    // for resonance.
    EXPECT_NEAR(c.scale.map(c.anchorRatio), c.anchorValue, 1e-12 * c.max);
    EXPECT_EQ(c.scale.map(1.5), c.max);
    // Below 0 a log scale need only stay inside its range, while a linear one must return its
    // minimum exactly. A NaN result fails too, since both comparisons are then false.
    const double belowRange = c.scale.map(-0.5);
    EXPECT_TRUE(belowRange >= c.min && belowRange <= c.max) << belowRange;
    EXPECT_EQ(c.scale.map(notANumber), c.min);
    EXPECT_EQ(c.scale.reverseMap(c.min), 0.0);
    EXPECT_EQ(c.scale.reverseMap(c.max), 1.0);
    EXPECT_EQ(c.scale.reverseMap(c.min - 1.0), 0.0);
    // Doubling and adding 1 lands above the maximum for small and large ranges alike.
    EXPECT_EQ(c.scale.reverseMap(c.max * 2 + 1.0), 1.0);
    EXPECT_EQ(c.scale.reverseMap(notANumber), 0.0);
  }
}

TEST(LinearScale, EndsClampsAndNaN)
{
  for (const auto& c : linearCases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.scale.map(0.0), c.min);
    EXPECT_EQ(c.scale.map(1.0), c.max);
    EXPECT_EQ(c.scale.map(2.0), c.max);
    EXPECT_EQ(c.scale.map(-1.0), c.min);
    // NaN counts as the lower end in both directions, so it cannot travel on through a scale.
    EXPECT_EQ(c.scale.map(notANumber), c.min);
    EXPECT_EQ(c.scale.reverseMap(c.min), 0.0);
    EXPECT_EQ(c.scale.reverseMap(c.max), 1.0);
    EXPECT_EQ(c.scale.reverseMap(c.min - 5), 0.0);
    EXPECT_EQ(c.scale.reverseMap(c.max + 5), 1.0);
    EXPECT_EQ(c.scale.reverseMap(notANumber), 0.0);
  }
}

TEST(Scales, PublishedValues)
{
  EXPECT_EQ(Scales::semi.map(0.5), 0.0);
  EXPECT_EQ(Scales::cent.map(0.5), 0.0);
  // 0.01 + 0.0625 * 15.99 = 1.009375.
  EXPECT_DOUBLE_EQ(Scales::sync.map(0.0625), 1.009375);
  EXPECT_NEAR(Scales::cutoff.map(0.5), 800.0, 1e-9);
  EXPECT_NEAR(Scales::saturation.map(0.3), 0.5, 1e-12);
  EXPECT_NEAR(Scales::gain.map(0.75), 1.0, 1e-12);
  // One rounding step below 1, compared exactly: this pins the order of the floating-point
  // operations, so an algebraically equal formula may fail here.
  EXPECT_EQ(Scales::lfoFrequency.map(0.5), 0.9999999999999999);
  EXPECT_NEAR(Scales::gain.map(0.5), 0.14172422849594, 1e-13);
  EXPECT_NEAR(Scales::envelopeA.map(0.05), 0.0001999589, 5e-11);
  EXPECT_NEAR(Scales::envelopeR.map(0.1), 0.01697576, 5e-9);
}

TEST(Scales, ReverseMapUndoesMap)
{
  // 1/64 is exact in binary, so the sum carries no error and the loop does reach 1.0, at its 65th
  // point.
  for (double x = 0.0; x <= 1.0; x += 1.0 / 64) {
    for (const auto& c : logCases()) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(x));
      EXPECT_NEAR(c.scale.reverseMap(c.scale.map(x)), x, 1e-12);
    }
    for (const auto& c : linearCases()) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(x));
      // Tighter than for the log scales, whose way back goes through a power function.
      EXPECT_NEAR(c.scale.reverseMap(c.scale.map(x)), x, 1e-14);
    }
  }
}

TEST(BendScale, SemitonesFactorsAndTheirWayBack)
{
  const auto& bend = Scales::pitchBend;
  const struct {
    float normalized;
    float semitones;
  } cases[] = {
      {0.0f, -2.0f},
      {1.0f, 2.0f},
      {0.5f, 0.0f},
      {0.75f, 1.0f},
      // Within one step of MIDI's 14 bits of the centre: no bend at all.
      {0.5f + 0.5f / 16383.0f, 0.0f},
      {0.5f - 1.0f / 16383.0f, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.normalized);
    EXPECT_EQ(bend.map(c.normalized), c.semitones);
    // A factor multiplies the frequency: one semitone is 2^(1/12), about 1.0595.
    EXPECT_FLOAT_EQ(bend.factor(c.normalized), std::pow(2.0f, c.semitones / 12.0f));
  }
  EXPECT_EQ(bend.factor(0.5f), 1.0f) << "exactly the note's own frequency";
  // Two steps off the centre is already outside the dead zone and must bend.
  EXPECT_NE(bend.map(0.5f + 2.0f / 16383.0f), 0.0f);

  // Starts from semitones, the opposite direction to the table above; 0.0 must come back through
  // the dead zone as exactly no bend.
  for (double semitones : {-2.0, -0.5, 0.0, 1.25, 2.0})
    EXPECT_FLOAT_EQ(bend.map(bend.reverseMap(semitones)), semitones);
  EXPECT_EQ(bend.reverseMap(-7.0), 0.0);
  EXPECT_EQ(bend.reverseMap(7.0), 1.0);
  // NaN goes to the lower end here as well, which for this scale is the full downward bend and not
  // the centre.
  EXPECT_EQ(bend.reverseMap(std::nan("")), 0.0);
}
