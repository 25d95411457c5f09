// SPDX-License-Identifier: GPL-3.0-or-later
#include "levelmeter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace Zembrel {
namespace Render {
namespace {

TEST(LevelMeter, PeakAndRmsOverBothChannels)
{
  // A full-cycle sine of amplitude 0.5 on the left, silence on the right.
  const size_t frames = 1000;
  std::vector<float> left(frames);
  const std::vector<float> right(frames, 0.0f);
  // Sample 250 is a quarter of the cycle, where the sine is 1, so the peak of 0.5 is really among
  // the samples.
  for (size_t i = 0; i < frames; ++i) left[i] = 0.5f * float(std::sin(2.0 * M_PI * double(i) / frames));
  LevelMeter meter;
  // Two calls, to show that the values build up over blocks. The right channel is all zeros, so
  // its pointer need not advance.
  meter.add(left.data(), right.data(), frames / 2);
  meter.add(left.data() + frames / 2, right.data(), frames / 2);

  EXPECT_NEAR(meter.peak(), 0.5, 1e-6);
  // The sine alone has 0.5 / sqrt(2), about 0.354; the silent channel halves the mean square,
  // which gives 0.25.
  EXPECT_NEAR(meter.rms(), 0.5 / std::sqrt(2.0) / std::sqrt(2.0), 1e-6);
  EXPECT_EQ(meter.frames(), frames);
  EXPECT_EQ(meter.overloads(), 0u);
}

TEST(LevelMeter, CountsSamplesBeyondFullScale)
{
  const std::vector<float> left = {1.0f, 1.5f, -2.0f, 0.1f};
  const std::vector<float> right = {-1.0f, -1.01f, 0.0f, 0.0f};
  LevelMeter meter;
  meter.add(left.data(), right.data(), left.size());
  // 1.5, -2.0 and -1.01 count; exactly 1.0 or -1.0 does not.
  EXPECT_EQ(meter.overloads(), 3u);
  EXPECT_DOUBLE_EQ(meter.peak(), 2.0);
}

TEST(LevelMeter, NothingMeasuredIsSilence)
{
  const LevelMeter meter;
  EXPECT_EQ(meter.peak(), 0.0);
  // With no frames the mean must not become 0 / 0, as a NaN would equal nothing.
  EXPECT_EQ(meter.rms(), 0.0);
  // isinf() accepts either sign, so the next line checks that it is minus infinity.
  EXPECT_TRUE(std::isinf(decibelsFullScale(meter.peak())));
  EXPECT_LT(decibelsFullScale(meter.peak()), 0.0);
}

TEST(LevelMeter, DecibelsRelativeToFullScale)
{
  EXPECT_DOUBLE_EQ(decibelsFullScale(1.0), 0.0);
  EXPECT_NEAR(decibelsFullScale(0.5), -6.0206, 1e-4);
  EXPECT_NEAR(decibelsFullScale(0.001), -60.0, 1e-9);
}

} // namespace
} // namespace Render
} // namespace Zembrel
