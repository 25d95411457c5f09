// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>

namespace Zembrel {
namespace Render {

// Peak and RMS of everything written, over both channels.
class LevelMeter {
public:
  void add(const float* left, const float* right, size_t frames);

  // Full scale is 1.0; an empty or silent render reports 0.
  double peak() const { return peakValue; }
  double rms() const;
  // Samples beyond full scale, which the integer formats clip.
  uint64_t overloads() const { return overloadCount; }
  uint64_t frames() const { return frameCount; }

private:
  double peakValue = 0.0;
  double sumOfSquares = 0.0;
  uint64_t overloadCount = 0;
  uint64_t frameCount = 0;
};

// Level in dB relative to full scale; -infinity for 0.
double decibelsFullScale(double level);

} // namespace Render
} // namespace Zembrel
