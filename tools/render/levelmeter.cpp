// SPDX-License-Identifier: GPL-3.0-or-later
#include "levelmeter.h"

#include <cmath>
#include <initializer_list>
#include <limits>

namespace Zembrel {
namespace Render {

// Keeps running totals across blocks, from which the levels are computed on request.
void LevelMeter::add(const float* left, const float* right, size_t frames)
{
  for (const float* channel : {left, right}) {
    for (size_t i = 0; i < frames; ++i) {
      const double magnitude = std::fabs(double(channel[i]));
      if (magnitude > peakValue) peakValue = magnitude;
      if (magnitude > 1.0) ++overloadCount;
      sumOfSquares += magnitude * magnitude;
    }
  }
  frameCount += frames;
}

// Each frame adds two squares, hence the 2.0: one frame of 1.0 and 0.0 gives sqrt(1/2), about
// 0.707.
double LevelMeter::rms() const { return frameCount == 0 ? 0.0 : std::sqrt(sumOfSquares / (2.0 * double(frameCount))); }

double decibelsFullScale(double level)
{
  // A level of 0.5 gives about -6.02 dB.
  return level > 0.0 ? 20.0 * std::log10(level) : -std::numeric_limits<double>::infinity();
}

} // namespace Render
} // namespace Zembrel
