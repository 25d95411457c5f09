// SPDX-License-Identifier: GPL-3.0-or-later
#include "dsp/voicefilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace Steinberg::Synth;

namespace {

constexpr float sr = 44100.0f;

// A filter control with the settings the tests start from.
FilterControl settings(float cutoff = 20000.0f, float resonance = 0.3f)
{
  FilterControl c;
  c.cutoff = cutoff;
  c.resonance = resonance;
  c.saturation = 1.0f;
  return c;
}

// Level of a sine of the given frequency after the filter, relative to the
// input level, once settled.
double gainAt(FilterType type, float frequency, FilterControl s, ShaperType shaper = ShaperType::hardClip)
{
  VoiceFilter filter(sr);
  filter.noteOn(type, shaper, true);
  const float amplitude = 0.25f;
  double sumIn = 0, sumOut = 0;
  for (int i = 0; i < 44100; ++i) {
    const float x = amplitude * std::sin(6.2831853f * frequency * i / sr);
    filter.setControl(s);
    const float y = filter.process(x);
    if (i >= 22050) {
      sumIn += double(x) * x;
      sumOut += double(y) * y;
    }
  }
  return std::sqrt(sumOut / sumIn);
}

} // namespace

TEST(VoiceFilter, TypesPassAndStopWhereTheyShould)
{
  const FilterControl s = settings(1000.0f, 0.7f);
  EXPECT_NEAR(gainAt(FilterType::lowPass, 100.0f, s), 1.0, 0.02);
  EXPECT_LT(gainAt(FilterType::lowPass, 4000.0f, s), 1e-3);
  EXPECT_LT(gainAt(FilterType::highPass, 100.0f, s), 1e-3);
  EXPECT_NEAR(gainAt(FilterType::highPass, 10000.0f, s), 1.0, 0.02);
  EXPECT_GT(gainAt(FilterType::bandPass, 1000.0f, s), 0.9);
  EXPECT_LT(gainAt(FilterType::bandPass, 100.0f, s), 1e-3);
  EXPECT_LT(gainAt(FilterType::notch, 1000.0f, s), 1e-2);
  EXPECT_NEAR(gainAt(FilterType::notch, 100.0f, s), 1.0, 0.02);
  // Unknown type indices play low-pass, and so do the sections of a bypassed
  // filter.
  EXPECT_EQ(filterTypeFromIndex(9), FilterType::lowPass);
  EXPECT_EQ(filterTypeFromIndex(-1), FilterType::lowPass);
  EXPECT_EQ(filterTypeFromIndex(4), FilterType::bypass);
  EXPECT_DOUBLE_EQ(gainAt(FilterType::bypass, 4000.0f, s), gainAt(FilterType::lowPass, 4000.0f, s));
}

TEST(VoiceFilter, OpenLowPassRollsOffGentlyAt20kHz)
{
  const FilterControl s = settings(); // 20 kHz, resonance 0.3 is below Q 0.707: no peak
  EXPECT_NEAR(gainAt(FilterType::lowPass, 200.0f, s), 1.0, 1e-3);
  const double at5k = gainAt(FilterType::lowPass, 5000.0f, s);
  EXPECT_LT(at5k, 1.0);
  EXPECT_GT(at5k, 0.5);
}

TEST(VoiceFilter, CutoffAndResonanceModulationAreLimited)
{
  VoiceFilter f(sr);
  f.noteOn(FilterType::lowPass, ShaperType::hardClip, true);
  // Envelope at 1 with amount 1 from 1000 Hz: 256 x, limited to 20 kHz.
  FilterControl up = settings(1000.0f);
  up.envelope = 1.0f;
  up.cutoffAmount = 1.0f;
  up.resonanceAmount = 1.0f;
  f.setControl(up);
  EXPECT_EQ(f.stage(0).cutoff, 20000.0f);
  EXPECT_EQ(f.stage(0).q, 1.0f); // 0.3 + 1, limited to 1
  FilterControl down = settings(1000.0f);
  down.envelope = 1.0f;
  down.cutoffAmount = -1.0f;
  f.setControl(down);
  EXPECT_EQ(f.stage(0).cutoff, 20.0f); // 3.9 Hz raised to 20 Hz
  EXPECT_EQ(f.stage(0).q, 0.3f);
  // Key follow: note 127 with amount 1 is 8 octaves up.
  FilterControl key = settings(50.0f);
  key.note01 = 1.0f;
  key.keyToCutoff = 1.0f;
  f.setControl(key);
  EXPECT_FLOAT_EQ(f.stage(0).cutoff, 12800.0f);
  // Every stage carries the first stage's coefficients.
  for (size_t i = 1; i < 4; ++i) {
    EXPECT_EQ(f.stage(i).b0, f.stage(0).b0);
    EXPECT_EQ(f.stage(i).a2, f.stage(0).a2);
  }
}

TEST(VoiceFilter, FeedbackFollowsTheKeyAndIsLimited)
{
  VoiceFilter f(sr);
  f.noteOn(FilterType::lowPass, ShaperType::hardClip, true);
  const struct {
    float note01, feedback, keyToFeedback, expected;
  } cases[] = {{1.0f, 0.5f, 1.0f, 1.0f}, {1.0f, 0.5f, -1.0f, 0.0f}, {0.5f, 0.2f, 0.1f, 0.3f}};
  for (const auto& c : cases) {
    FilterControl control = settings(1000.0f);
    control.note01 = c.note01;
    control.feedback = c.feedback;
    control.keyToFeedback = c.keyToFeedback;
    f.setControl(control);
    EXPECT_FLOAT_EQ(f.feedbackAmount(), c.expected) << c.note01 << " " << c.feedback << " " << c.keyToFeedback;
  }
}

TEST(VoiceFilter, FeedbackDarkensTheOutput)
{
  // Well inside the pass band the loop halves the level: y = x - y.
  FilterControl s = settings(8000.0f, 0.7f);
  const double open = gainAt(FilterType::lowPass, 30.0f, s);
  EXPECT_NEAR(open, 1.0, 0.01);
  s.feedback = 1.0f;
  EXPECT_NEAR(gainAt(FilterType::lowPass, 30.0f, s), 0.5, 0.02);
}

TEST(Shapers, Curves)
{
  struct Case {
    ShaperType shaper;
    float x, y;
  };
  const Case cases[] = {
      {ShaperType::hardClip, 0.5f, 0.5f},
      {ShaperType::hardClip, 3.0f, 1.0f},
      {ShaperType::hardClip, -7.0f, -1.0f},
      {ShaperType::tanh, 0.5f, std::tanh(0.5f)},
      {ShaperType::tanh, -20.0f, -1.0f},
      {ShaperType::shaperA, 0.25f, std::sin(6.2831855f * 0.25f) / (0.25f * 10.0f * 0.25f + 1.0f)},
      {ShaperType::shaperA, 0.0f, 0.0f},
      {ShaperType::shaperB, 3.0f, 1.0f},
      {ShaperType::shaperB, -3.0f, -1.0f},
      {ShaperType::shaperB, 0.0f, 0.0f},
      {shaperFromIndex(17), 2.0f, 1.0f}, // an unknown index clips hard
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "shaper " << static_cast<int>(c.shaper) << " x " << c.x);
    EXPECT_NEAR(VoiceFilter::shape(c.shaper, c.x), c.y, 2e-7);
  }
  for (float x = -10.0f; x <= 10.0f; x += 0.01f)
    for (int32_t shaper = 0; shaper < 4; ++shaper)
      ASSERT_LE(std::abs(VoiceFilter::shape(shaperFromIndex(shaper), x)), 1.0f + 1e-6f) << shaper << " " << x;
}

TEST(VoiceFilter, OverflowingStageResetsItself)
{
  VoiceFilter f(sr);
  f.noteOn(FilterType::lowPass, ShaperType::tanh, true);
  f.setControl(settings(1000.0f, 0.5f));
  for (int i = 0; i < 100; ++i) f.process(0.8f);
  // tanh passes not-a-number on; the first stage catches it and the later
  // stages ring on with its 0.
  EXPECT_TRUE(std::isfinite(f.process(std::numeric_limits<float>::quiet_NaN())));
  EXPECT_EQ(f.stage(0).y1, 0.0f);
  EXPECT_EQ(f.stage(0).x1, 0.0f);
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(std::isfinite(f.process(0.5f)));
}

TEST(VoiceFilter, DirtyBufferKeepsTheRinging)
{
  VoiceFilter dirty(sr), clean(sr);
  for (VoiceFilter* f : {&dirty, &clean}) {
    f->noteOn(FilterType::lowPass, ShaperType::hardClip, true);
    f->setControl(settings(500.0f, 1.0f));
    for (int i = 0; i < 200; ++i) f->process(i % 50 < 25 ? 0.9f : -0.9f);
  }
  dirty.noteOn(FilterType::lowPass, ShaperType::hardClip, false);
  clean.noteOn(FilterType::lowPass, ShaperType::hardClip, true);
  EXPECT_NE(dirty.process(0.0f), 0.0f);
  EXPECT_EQ(clean.process(0.0f), 0.0f);
}
