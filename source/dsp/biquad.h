// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cmath>
#include <cstdint>

namespace Steinberg {
namespace Synth {

// The filter's types in the order of their stored index.
enum class FilterType : int32_t { lowPass, highPass, bandPass, notch, bypass };

// A stored filter type index; one outside 0..4 plays low-pass.
constexpr FilterType filterTypeFromIndex(int32_t index)
{
  return index >= 0 && index <= 4 ? static_cast<FilterType>(index) : FilterType::lowPass;
}

// One second-order section after the well-known cookbook formulas. q is the
// quality factor for low- and high-pass, the bandwidth in octaves for
// band-pass and notch.
struct Biquad {
  explicit Biquad(float sampleRate) : sampleRate(sampleRate) {}

  void computeCoefficients();

  void copyCoefficients(const Biquad& from)
  {
    b0 = from.b0;
    b1 = from.b1;
    b2 = from.b2;
    a0 = from.a0;
    a1 = from.a1;
    a2 = from.a2;
  }

  void clearMemory() { x1 = x2 = y1 = y2 = 0.0f; }

  // A stage whose output overflows or is not a number clears its memory and
  // passes 0 on, so one bad sample never sticks.
  float process(float v)
  {
    float out = b0 * v + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = v;
    y2 = y1;
    y1 = out;
    if (!std::isfinite(out)) {
      clearMemory();
      out = 0.0f;
    }
    return out;
  }

  FilterType type = FilterType::lowPass;
  float sampleRate;
  float cutoff = 20000.0f; // Hz
  float q = 0.5f;
  float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  float b0 = 0, b1 = 0, b2 = 0, a0 = 0, a1 = 0, a2 = 0; // all but a0 divided by a0
};

} // namespace Synth
} // namespace Steinberg
