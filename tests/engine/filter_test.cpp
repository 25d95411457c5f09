#include "dsp/voicefilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace Steinberg::Synth;

namespace {

constexpr float sr = 44100.0f;

struct Settings {
  float cutoff = 20000.0f, resonance = 0.3f, feedback = 0.0f, saturation = 1.0f;
  float cutoffAmount = 0.0f, resonanceAmount = 0.0f, keyToCutoff = 0.0f, keyToFeedback = 0.0f;
};

// Level of a sine of the given frequency after the filter, relative to the
// input level, once settled.
double gainAt(int32_t type, float frequency, Settings s, int32_t shaper = shaperHardClip)
{
  VoiceFilter filter(sr);
  filter.noteOn(type, shaper, true);
  const float amplitude = 0.25f;
  double sumIn = 0, sumOut = 0;
  for (int i = 0; i < 44100; ++i) {
    const float x = amplitude * std::sin(6.2831853f * frequency * i / sr);
    filter.setControl(0.0f, 0.0f, s.cutoff, s.resonance, s.feedback, s.saturation, s.cutoffAmount,
      s.resonanceAmount, s.keyToCutoff, s.keyToFeedback);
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
  Settings s;
  s.cutoff = 1000.0f;
  s.resonance = 0.7f;
  EXPECT_NEAR(gainAt(filterLP, 100.0f, s), 1.0, 0.02);
  EXPECT_LT(gainAt(filterLP, 4000.0f, s), 1e-3);
  EXPECT_LT(gainAt(filterHP, 100.0f, s), 1e-3);
  EXPECT_NEAR(gainAt(filterHP, 10000.0f, s), 1.0, 0.02);
  EXPECT_GT(gainAt(filterBP, 1000.0f, s), 0.9);
  EXPECT_LT(gainAt(filterBP, 100.0f, s), 1e-3);
  EXPECT_LT(gainAt(filterNotch, 1000.0f, s), 1e-2);
  EXPECT_NEAR(gainAt(filterNotch, 100.0f, s), 1.0, 0.02);
  // Unknown type indices play low-pass.
  EXPECT_DOUBLE_EQ(gainAt(9, 4000.0f, s), gainAt(filterLP, 4000.0f, s));
}

TEST(VoiceFilter, OpenLowPassRollsOffGentlyAt20kHz)
{
  Settings s; // 20 kHz, resonance 0.3 is below Q 0.707: no peak
  EXPECT_NEAR(gainAt(filterLP, 200.0f, s), 1.0, 1e-3);
  const double at5k = gainAt(filterLP, 5000.0f, s);
  EXPECT_LT(at5k, 1.0);
  EXPECT_GT(at5k, 0.5);
}

TEST(VoiceFilter, CutoffAndResonanceModulationAreLimited)
{
  VoiceFilter f(sr);
  f.noteOn(filterLP, shaperHardClip, true);
  // Envelope at 1 with amount 1 from 1000 Hz: 256 x, limited to 20 kHz.
  f.setControl(1.0f, 0.0f, 1000.0f, 0.3f, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f);
  EXPECT_EQ(f.stage(0).cutoff, 20000.0f);
  EXPECT_EQ(f.stage(0).q, 1.0f); // 0.3 + 1, limited to 1
  f.setControl(1.0f, 0.0f, 1000.0f, 0.3f, 0.0f, 1.0f, -1.0f, 0.0f, 0.0f, 0.0f);
  EXPECT_EQ(f.stage(0).cutoff, 20.0f); // 3.9 Hz raised to 20 Hz
  EXPECT_EQ(f.stage(0).q, 0.3f);
  // Key follow: note 127 with amount 1 is 8 octaves up.
  f.setControl(0.0f, 1.0f, 50.0f, 0.3f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f);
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
  f.noteOn(filterLP, shaperHardClip, true);
  f.setControl(0.0f, 1.0f, 1000.0f, 0.3f, 0.5f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);
  EXPECT_EQ(f.feedbackAmount(), 1.0f); // 0.5 + 2
  f.setControl(0.0f, 1.0f, 1000.0f, 0.3f, 0.5f, 1.0f, 0.0f, 0.0f, 0.0f, -1.0f);
  EXPECT_EQ(f.feedbackAmount(), 0.0f);
  f.setControl(0.0f, 0.5f, 1000.0f, 0.3f, 0.2f, 1.0f, 0.0f, 0.0f, 0.0f, 0.1f);
  EXPECT_FLOAT_EQ(f.feedbackAmount(), 0.3f);
}

TEST(VoiceFilter, FeedbackDarkensTheOutput)
{
  Settings s;
  // Well inside the pass band the loop halves the level: y = x - y.
  s.cutoff = 8000.0f;
  s.resonance = 0.7f;
  const double open = gainAt(filterLP, 30.0f, s);
  EXPECT_NEAR(open, 1.0, 0.01);
  s.feedback = 1.0f;
  EXPECT_NEAR(gainAt(filterLP, 30.0f, s), 0.5, 0.02);
}

TEST(Shapers, Curves)
{
  struct Case {
    int32_t shaper;
    float x, y;
  };
  const Case cases[] = {
    {shaperHardClip, 0.5f, 0.5f}, {shaperHardClip, 3.0f, 1.0f}, {shaperHardClip, -7.0f, -1.0f},
    {shaperTanh, 0.5f, std::tanh(0.5f)}, {shaperTanh, -20.0f, -1.0f},
    {shaperA, 0.25f, std::sin(6.2831855f * 0.25f) / (0.25f * 10.0f * 0.25f + 1.0f)}, {shaperA, 0.0f, 0.0f},
    {shaperB, 3.0f, 1.0f}, {shaperB, -3.0f, -1.0f}, {shaperB, 0.0f, 0.0f},
    {17, 2.0f, 1.0f}, // unknown: hard clip
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "shaper " << c.shaper << " x " << c.x);
    EXPECT_NEAR(VoiceFilter::shape(c.shaper, c.x), c.y, 2e-7);
  }
  for (float x = -10.0f; x <= 10.0f; x += 0.01f)
    for (int32_t shaper = 0; shaper < 4; ++shaper)
      ASSERT_LE(std::abs(VoiceFilter::shape(shaper, x)), 1.0f + 1e-6f) << shaper << " " << x;
}

TEST(VoiceFilter, OverflowingStageResetsItself)
{
  VoiceFilter f(sr);
  f.noteOn(filterLP, shaperTanh, true);
  f.setControl(0.0f, 0.0f, 1000.0f, 0.5f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f);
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
    f->noteOn(filterLP, shaperHardClip, true);
    f->setControl(0.0f, 0.0f, 500.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    for (int i = 0; i < 200; ++i) f->process(i % 50 < 25 ? 0.9f : -0.9f);
  }
  dirty.noteOn(filterLP, shaperHardClip, false);
  clean.noteOn(filterLP, shaperHardClip, true);
  EXPECT_NE(dirty.process(0.0f), 0.0f);
  EXPECT_EQ(clean.process(0.0f), 0.0f);
}
