// SPDX-License-Identifier: GPL-3.0-or-later
#include "dsp/modulationsources.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Steinberg::Synth;

// Steps a ModulationSources one sample at a time with advance(frequency, rate), then reads the
// noise and the LFO from it. Every test builds fresh objects, so the noise starts from the seed
// and the phase from zero. One advance moves both sources, which is why a twin driven alike can
// serve as the reference for the noise.
TEST(Noise, FirstWhiteValuesFromTheSeed)
{
  ModulationSources m;
  const float expected[] = {0.4721359f, 0.5571338f, -0.3609325f};
  for (float e : expected) {
    m.advance(1.0f, 44100.0f);
    EXPECT_NEAR(m.white(), e, 1e-7);
  }
}

TEST(Noise, PinkNoiseIsScaledAndBounded)
{
  ModulationSources m;
  double sum = 0;
  for (int i = 0; i < 200000; ++i) {
    m.advance(1.0f, 44100.0f);
    ASSERT_LE(std::abs(m.noise()), 0.0625f);
    sum += m.noise();
  }
  EXPECT_NEAR(sum / 200000, 0.0, 0.005);
}

TEST(Lfo, RectifiedArchesAtTwiceTheFrequency)
{
  ModulationSources m;
  int zeroCrossings = 0;
  float previous = 0.0f;
  float top = 0.0f;
  for (int i = 0; i < 44100; ++i) {
    m.advance(1.0f, 44100.0f);
    const float v = m.mixed(0.0f);
    ASSERT_GE(v, 0.0f);
    ASSERT_LT(m.phase(), 3.1415927f);
    top = std::max(top, v);
    // Early in an arch the sine climbs, so a fall in value with the phase still below 0.01 marks
    // the return to zero. The phase runs to pi, not 2 pi, and so wraps about every 22050 samples
    // at 1 Hz.
    if (v < previous && m.phase() < 0.01f) ++zeroCrossings;
    previous = v;
    // The 11025th advance brings the phase to 11025 * 2 pi / 44100 = pi / 2.
    if (i == 11024) {
      EXPECT_NEAR(v, 1.0f, 1e-6);
    } // top of the first arch
  }
  EXPECT_NEAR(top, 1.0f, 1e-6);
  EXPECT_EQ(zeroCrossings, 2); // two arches per second at 1 Hz
}

// The phase advances by f 2 pi / rate in double, rounded to float with the
// phase, whatever the frequencies and rates before (glides, automation, a
// rate change, a return to an earlier frequency).
TEST(Lfo, PhaseStepFollowsEveryFrequencyAndRate)
{
  struct Stretch {
    float frequency, rate;
    int samples;
  };
  const Stretch stretches[] = {{0.25f, 48000.0f, 3000}, {7.5f, 48000.0f, 2000}, {7.5f, 44100.0f, 1500},
                               {0.25f, 44100.0f, 1000}, {7.5f, 44100.0f, 500},  {0.0f, 44100.0f, 500},
                               {20.0f, 96000.0f, 4000}};
  ModulationSources m;
  float phase = 0.0f;
  for (const Stretch& s : stretches)
    for (int i = 0; i < s.samples; ++i) {
      m.advance(s.frequency, s.rate);
      // The comparison below is exact, so the sum is formed in double and rounded once; rounding
      // the step to float first could change the last bit.
      phase = static_cast<float>(static_cast<double>(s.frequency) * 6.283185307179586 / static_cast<double>(s.rate)
                                 + phase);
      if (phase >= 3.1415927f) phase -= 3.1415927f;
      ASSERT_EQ(m.phase(), phase) << s.frequency << " Hz at " << s.rate << ", sample " << i;
    }
  // A glide: a new frequency every sample.
  for (int i = 0; i < 5000; ++i) {
    const float f = 0.1f + 0.001f * static_cast<float>(i);
    m.advance(f, 48000.0f);
    phase = static_cast<float>(static_cast<double>(f) * 6.283185307179586 / 48000.0 + phase);
    if (phase >= 3.1415927f) phase -= 3.1415927f;
    ASSERT_EQ(m.phase(), phase) << "glide sample " << i;
  }
}

TEST(Lfo, NoiseMixDipsBelowZeroNearTheArchEnds)
{
  ModulationSources m;
  float lowest = 1.0f;
  for (int i = 0; i < 20 * 44100; ++i) {
    m.advance(5.0f, 44100.0f);
    const float v = m.mixed(0.01f);
    EXPECT_NEAR(v, m.sine() * 0.99f + m.noise() * 0.01f, 1e-6);
    lowest = std::min(lowest, v);
  }
  EXPECT_LT(lowest, 0.0f);
  // The noise stays within 0.0625, so at mix 0.01 it can pull the sum down by 0.000625 at most.
  EXPECT_GT(lowest, -0.001f);

  // Mix 1 is the scaled noise alone.
  EXPECT_NEAR(m.mixed(1.0f), m.noise(), 1e-8);
}

TEST(Lfo, ResetStartsANewArchButKeepsTheNoise)
{
  ModulationSources a, b;
  for (int i = 0; i < 5000; ++i) {
    a.advance(3.0f, 48000.0f);
    b.advance(3.0f, 48000.0f);
  }
  // Only a is reset. Its next advance gives one step from zero, 3 * 2 pi / 48000 or about 0.00039,
  // while b goes on undisturbed.
  a.resetPhase();
  a.advance(3.0f, 48000.0f);
  b.advance(3.0f, 48000.0f);
  EXPECT_NEAR(a.sine(), std::sin(3.0f * 6.2831853f / 48000.0f), 1e-7);
  EXPECT_EQ(a.noise(), b.noise());
}
