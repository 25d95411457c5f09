// SPDX-License-Identifier: GPL-3.0-or-later
#include "parameter/scales.h"
#include "dsp/smoother.h"
#include "enginetesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Steinberg::Synth;

namespace {

constexpr float rampLength44k = 1764.0f; // 40 ms at 44100 Hz

// Replans the ramp at every block start, as the engine does, and checks
// every sample on the way.
void expectRampLandsOnTarget(float from, float to, size_t block)
{
  LinearSmoother s;
  s.current = from;
  s.target = from;
  const bool rising = to > from;
  bool reached = false;
  for (int b = 0; b < 5000 && !reached; ++b) {
    s.setTarget(to, rampLength44k);
    for (size_t i = 0; i < block; ++i) {
      const float v = s.advance();
      ASSERT_TRUE(rising ? v <= to : v >= to) << "passed the target at block " << b << " sample " << i;
      if (v == to) reached = true;
    }
  }
  EXPECT_TRUE(reached);
  EXPECT_EQ(s.current, to);
}

} // namespace

TEST(LinearSmoother, JumpsEndExactlyOnTargetAtEveryBlockSize)
{
  const float jumps[][2] = {
      {1.0f, 20000.0f}, {20000.0f, 20.0f},  {1.0f, 0.01f},   {1.0f, 0.5f},   {0.0f, 1.0f},
      {1.0f, -1.0f},    {0.1417242f, 4.0f}, {1.0f, 0.0001f}, {15.9f, 16.0f}, {1.0f, 1.0000001f},
  };
  for (size_t block : {64u, 512u, 2048u, 4096u}) {
    for (const auto& j : jumps) {
      SCOPED_TRACE(::testing::Message() << "block " << block << " from " << j[0] << " to " << j[1]);
      expectRampLandsOnTarget(j[0], j[1], block);
    }
  }
}

TEST(LinearSmoother, CompletesWithinOneBlockNotShorterThanTheRamp)
{
  LinearSmoother s;
  s.setTarget(20000.0f, rampLength44k);
  size_t reachedAt = 0;
  for (size_t i = 1; i <= 2048; ++i)
    if (s.advance() == 20000.0f && reachedAt == 0) reachedAt = i;
  EXPECT_GT(reachedAt, 1700u);
  EXPECT_LE(reachedAt, 1766u); // float accumulation may need a sample more
}

TEST(LinearSmoother, ShortBlocksCoverTheirShareOfTheRemainingDistance)
{
  // With 64-sample blocks a jump is 1 - (1 - 64/1764)^k complete after k
  // blocks.
  LinearSmoother s;
  s.current = 0.0f;
  for (int k = 1; k <= 10; ++k) {
    s.setTarget(1.0f, rampLength44k);
    for (int i = 0; i < 64; ++i) s.advance();
    const double expected = 1.0 - std::pow(1.0 - 64.0 / 1764.0, k);
    EXPECT_NEAR(s.current, expected, 1e-5) << "after block " << k;
  }
}

TEST(LinearSmoother, NotANumberIsLeftAlone)
{
  LinearSmoother s;
  s.setTarget(std::numeric_limits<float>::quiet_NaN(), rampLength44k);
  EXPECT_EQ(s.advance(), 1.0f);
}

TEST(EngineSmoothing, LongBlocksEndOnTheParameterValue)
{
  // The default patch in 4096-sample blocks: after the first block every
  // smoothed value sits exactly on its parameter's value, and stays there.
  enginetest::EngineRig rig(44100.0);
  for (int b = 0; b < 4; ++b) {
    rig.render(4096, 4096);
    using Ondrel::Scales;
    EXPECT_EQ(rig.engine.smoother(&ParameterBlock::modNoise).current, 0.01f);
    EXPECT_EQ(rig.engine.smoother(&ParameterBlock::saturation).current,
              static_cast<float>(Scales::saturation.map(0.3)));
    EXPECT_EQ(rig.engine.smoother(&ParameterBlock::cutoff).current, 20000.0f);
    EXPECT_EQ(rig.engine.smoother(&ParameterBlock::gain).current, static_cast<float>(Scales::gain.map(0.5)));
    EXPECT_EQ(rig.engine.smoother(&ParameterBlock::osc1Semi).current, 1.0f);
  }
}

TEST(EngineSmoothing, EachSetupStartsTheNextBlockOnTheParameterValues)
{
  using Ondrel::Scales;
  enginetest::EngineRig rig(44100.0);
  rig.engine.parameters.cutoff = 0.25;
  rig.render(32, 32);
  const float cutoff = static_cast<float>(Scales::cutoff.map(0.25));
  EXPECT_EQ(rig.engine.smoother(&ParameterBlock::cutoff).current, cutoff);
  EXPECT_EQ(rig.engine.smoother(&ParameterBlock::gain).current, static_cast<float>(Scales::gain.map(0.5)));
  EXPECT_EQ(rig.engine.smoother(&ParameterBlock::modNoise).current, 0.01f);
  for (const SmoothedValue& value : smoothedValues) {
    const LinearSmoother& smoother = rig.engine.smoother(value.field);
    EXPECT_EQ(smoother.current, smoother.target) << "smoother " << smoothedIndex(value.field);
  }

  // A later change ramps as before: one step of the planned ramp per sample.
  rig.engine.parameters.cutoff = 1.0;
  rig.render(1, 1);
  EXPECT_FLOAT_EQ(rig.engine.smoother(&ParameterBlock::cutoff).current, cutoff + (20000.0f - cutoff) / 1764.0f);

  // Activating again settles on the values of that moment, not the ramp's.
  rig.engine.setup(44100.0);
  rig.engine.parameters.gain = 0.75;
  rig.render(32, 32);
  EXPECT_EQ(rig.engine.smoother(&ParameterBlock::cutoff).current, 20000.0f);
  EXPECT_EQ(rig.engine.smoother(&ParameterBlock::gain).current, static_cast<float>(Scales::gain.map(0.75)));
}
