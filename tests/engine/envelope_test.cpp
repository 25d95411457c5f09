// SPDX-License-Identifier: GPL-3.0-or-later
#include "dsp/filterenvelope.h"
#include "dsp/gainenvelope.h"
#include "dsp/modenvelope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace Steinberg::Synth;

namespace {

constexpr float sr = 44100.0f;
constexpr float ramp = 1764.0f;

GainEnvelopeSettings settings(float attack, float decay, float sustain, float release)
{
  GainEnvelopeSettings s;
  s.attack = attack;
  s.decay = decay;
  s.sustain = sustain;
  s.release = release;
  s.fadeTime = 0.001f;
  s.threshold = 1e-5f;
  s.rampLength = ramp;
  return s;
}

struct GainFixture : ::testing::Test {
  GainEnvelope env {sr};

  void start(float a, float d, float s, float r)
  {
    env.start();
    env.set(settings(a, d, s, r));
  }

  // Samples until the envelope leaves the given stage (the sample that
  // leaves counts).
  int samplesIn(GainEnvelope::Stage stage, int limit = 2000000)
  {
    int n = 0;
    while (env.stage() == stage && n < limit) {
      env.process();
      ++n;
    }
    return n;
  }
};

} // namespace

TEST_F(GainFixture, StageLengthsAt44100)
{
  start(0.2f, 0.5f, 0.3f, 0.5f);
  EXPECT_NEAR(samplesIn(GainEnvelope::Stage::attack), 8820, 1);
  EXPECT_EQ(env.stage(), GainEnvelope::Stage::decay);
  // The decay falls 100 dB toward the sustain level in decay * sr samples;
  // it ends once within 1e-5 of the level.
  // The decay ends once its output is within 1e-5 of the level, that is when
  // the exponential has fallen to 1e-5 / (1 - sustain).
  const float multiplier = std::pow(1e-5f, 1.0f / (0.5f * 44100.0f));
  const double decaySamples = std::log(1e-5 / 0.7) / std::log(double(multiplier));
  // The end test compares near 0.3, where a float resolves 3e-8 of the 1e-5
  // margin: a few samples either way.
  EXPECT_NEAR(samplesIn(GainEnvelope::Stage::decay), decaySamples, 8);
  EXPECT_EQ(env.stage(), GainEnvelope::Stage::sustain);
  for (int i = 0; i < 100; ++i) EXPECT_FLOAT_EQ(env.process(), 0.3f);

  env.release();
  const int releasing = samplesIn(GainEnvelope::Stage::release);
  EXPECT_NEAR(releasing, 22050 - 44, 2);
  EXPECT_EQ(samplesIn(GainEnvelope::Stage::fadeOut), 44);
  EXPECT_EQ(env.stage(), GainEnvelope::Stage::finished);
  EXPECT_EQ(env.process(), 0.0f);
}

TEST_F(GainFixture, FreshStartFadesInOver44SamplesRestartDoesNot)
{
  start(0.0001f, 0.5f, 0.5f, 0.1f); // 4.41-sample attack
  float first = env.process();
  // One attack step from 1e-5, faded by (1 - cos(pi/44)) / 2.
  const float step = std::pow(1e5f, 1.0f / (44100.0f * 0.0001f));
  EXPECT_NEAR(first, 1e-5f * step * (1 - std::cos(3.14159265f / 44)) / 2, 1e-11);
  for (int i = 1; i < 44; ++i) env.process();
  // Fade complete: the output is the stage value itself from now on.
  const float settled = env.process();
  EXPECT_GT(settled, 0.5f);

  // A restart while sounding begins again at 1e-5 without a fade.
  start(0.2f, 0.5f, 0.5f, 0.1f);
  const float restarted = env.process();
  EXPECT_NEAR(restarted, 1e-5f * std::pow(1e5f, 1.0f / 8820.0f), 1e-9);
}

TEST(GainEnvelope, TheAttackEndsAtFullLevelWhateverItsLength)
{
  // The step that crosses 1 used to be kept: 4.67 for a 0.1 ms attack at
  // 44.1 kHz, and the decay started from there. Restarted past its fade,
  // the envelope shows its stage value as it is.
  for (float rate : {22050.0f, 44100.0f, 96000.0f}) {
    for (float attack : {0.0001f, 0.00025f, 0.001f, 0.2f}) {
      SCOPED_TRACE(::testing::Message() << rate << " Hz, attack " << attack << " s");
      GainEnvelope env(rate);
      GainEnvelopeSettings s = settings(attack, 0.5f, 0.5f, 0.1f);
      s.rampLength = rate * 0.04f;
      env.start();
      env.set(s);
      for (int i = 0; i < rate; ++i) env.process();
      env.start();
      env.set(s);
      float last = 0.0f;
      float peak = 0.0f;
      while (env.stage() == GainEnvelope::Stage::attack) {
        last = env.process();
        peak = std::max(peak, last);
      }
      EXPECT_EQ(last, 1.0f);
      EXPECT_EQ(peak, 1.0f);
      EXPECT_LT(env.process(), 1.0f) << "the decay starts from 1";
    }
  }
}

TEST_F(GainFixture, ZeroSustainReleasesFromSilence)
{
  start(0.001f, 0.01f, 0.0f, 0.05f);
  samplesIn(GainEnvelope::Stage::attack);
  samplesIn(GainEnvelope::Stage::decay);
  ASSERT_EQ(env.stage(), GainEnvelope::Stage::sustain);
  for (int i = 0; i < 1764; ++i) env.process(); // the sustain glides down from 1
  EXPECT_EQ(env.process(), 0.0f);
  env.release();
  const int total = samplesIn(GainEnvelope::Stage::release) + samplesIn(GainEnvelope::Stage::fadeOut);
  EXPECT_NEAR(total, 0.05 * 44100, 2);
  EXPECT_EQ(env.stage(), GainEnvelope::Stage::finished);
}

TEST_F(GainFixture, ReleaseDuringAttackStartsFromTheSustainLevel)
{
  start(0.5f, 0.5f, 0.6f, 1.0f);
  for (int i = 0; i < 2000; ++i) env.process(); // deep in the attack, below 0.01
  // The sustain smoother has not reached 0.6 yet; the release takes where it
  // stands.
  const float sustainNow = env.sustainLevel();
  env.release();
  float out = env.process();
  EXPECT_NEAR(out, sustainNow * std::pow(1e-5f, 1.0f / (44100.0f - 44.0f)), 1e-4);
  for (int i = 0; i < 5000; ++i) out = env.process();
  // A second note-off restarts the release from the sustain level.
  env.release();
  const float again = env.process();
  EXPECT_GT(again, out);
  EXPECT_NEAR(again, env.sustainLevel() * std::pow(1e-5f, 1.0f / (44100.0f - 44.0f)), 1e-3);
}

TEST_F(GainFixture, SustainChangeGlidesOverTheRamp)
{
  start(0.001f, 0.001f, 0.2f, 1.0f);
  for (int i = 0; i < 5000; ++i) env.process();
  ASSERT_EQ(env.stage(), GainEnvelope::Stage::sustain);
  env.set(settings(0.001f, 0.001f, 0.8f, 1.0f));
  const float a = env.process();
  EXPECT_NEAR(a, 0.2f + 0.6f / ramp, 1e-6);
  for (int i = 1; i < 882; ++i) env.process();
  EXPECT_NEAR(env.process(), 0.5f, 1e-3); // half way after 20 ms
  for (int i = 0; i < 900; ++i) env.process();
  EXPECT_EQ(env.process(), 0.8f);
}

TEST_F(GainFixture, ShortestReleaseDropsToZeroAndFinishes44SamplesLater)
{
  start(0.001f, 0.001f, 0.5f, 0.001f);
  for (int i = 0; i < 3000; ++i) env.process();
  env.release();
  EXPECT_EQ(env.process(), 0.0f); // multiplier 1e-5^(1/0.1) is 0 in float
  EXPECT_EQ(env.stage(), GainEnvelope::Stage::fadeOut);
  EXPECT_EQ(samplesIn(GainEnvelope::Stage::fadeOut), 44);
  EXPECT_EQ(env.stage(), GainEnvelope::Stage::finished);
}

TEST(FilterEnvelope, LinearStagesWithExactLengths)
{
  FilterEnvelope env(sr);
  env.noteOn(0.1f, 0.2f, 0.25f, 0.3f);
  int n = 0;
  while (env.stage() == FilterEnvelope::Stage::attack) {
    const float v = env.process();
    ++n;
    if (n == 2205) {
      EXPECT_NEAR(v, 0.5f, 1e-4);
    }
  }
  EXPECT_NEAR(n, 4410, 1);
  n = 0;
  while (env.stage() == FilterEnvelope::Stage::decay) {
    env.process();
    ++n;
  }
  EXPECT_NEAR(n, 8820, 2);
  EXPECT_EQ(env.process(), 0.25f);
  env.release();
  n = 0;
  while (env.stage() == FilterEnvelope::Stage::release) {
    env.process();
    ++n;
  }
  EXPECT_NEAR(n, 13230, 2);
  EXPECT_EQ(env.process(), 0.0f);
}

TEST(FilterEnvelope, RetriggerRisesFromWhereItStands)
{
  FilterEnvelope env(sr);
  env.noteOn(0.0001f, 0.0001f, 0.8f, 1.0f);
  for (int i = 0; i < 100; ++i) env.process();
  env.release();
  float v = 1.0f;
  while (v > 0.4f) v = env.process();
  env.noteOn(1.0f, 1.0f, 0.5f, 1.0f);
  EXPECT_NEAR(env.process(), v + 1.0f / 44100.0f, 1e-6);
}

TEST(ModEnvelope, GammaBumpPeaksAtTheAttackTime)
{
  ModEnvelope env(sr);
  env.reset(1.0, 8.0);
  double at0 = env.process(), at1 = 0, at2 = 0, maximum = 0;
  for (int i = 1; i <= 88200; ++i) {
    const double v = env.process();
    maximum = std::max(maximum, v);
    if (i == 44100) at1 = v;
    if (i == 88200) at2 = v;
  }
  EXPECT_EQ(at0, 0.0);
  EXPECT_NEAR(at1, 1.0, 1e-9);
  EXPECT_NEAR(maximum, 1.0, 1e-9);
  EXPECT_NEAR(at2, std::pow(2.0, 8) * std::exp(-8.0), 1e-6);
}

TEST(ModEnvelope, ZeroAttackIsAnExponentialFromOne)
{
  ModEnvelope env(sr);
  env.reset(0.0, 10.0);
  EXPECT_EQ(env.process(), 1.0);
  for (int i = 1; i < 4410; ++i) env.process();
  EXPECT_NEAR(env.process(), std::exp(-1.0), 1e-9);
}

TEST(ModEnvelope, OverflowYieldsZeroAndFreezes)
{
  // Attack 4 s, curve 96: time^384 overflows after about 6.3 s.
  ModEnvelope env(sr);
  env.reset(4.0, 96.0);
  double v = 0.0;
  for (int i = 0; i < 7 * 44100; ++i) {
    v = env.process();
    ASSERT_TRUE(std::isfinite(v)) << i;
    if (i == 4 * 44100) {
      EXPECT_NEAR(v, 1.0, 1e-6);
    }
  }
  EXPECT_EQ(v, 0.0);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(env.process(), 0.0);
}
