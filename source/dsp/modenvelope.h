// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cfloat>
#include <cmath>

namespace Steinberg {
namespace Synth {

// One-shot gamma-shaped bump, (t / A)^(A C) e^(-C (t - A)): 0 at note-on,
// exactly 1 at the attack time A, then decaying at a rate set by the curve C.
// Double precision throughout; it never ends.
class ModEnvelope {
public:
  explicit ModEnvelope(double sampleRate)
    : sampleRate(sampleRate)
    , decayMultiplier(std::exp(-1.0 / sampleRate))
    , timeStep(1.0 / sampleRate)
  {}

  // attack in seconds (0..4), curve 1..96.
  void reset(double attack, double curve)
  {
    power = attack * curve;
    normalizer = std::pow(power / curve, power) * std::exp(-power);
    timeStep = 1.0 / sampleRate;
    decayMultiplier = std::exp(-(1.0 / sampleRate) * curve);
    time = 0.0;
    decayFactor = 1.0;
  }

  // A result that overflows or is not a number gives 0 and freezes the
  // envelope where it is.
  double process()
  {
    // time^0 is exactly 1: skip the power for the common zero attack.
    const double rise = power == 0.0 ? 1.0 : std::pow(time, power);
    const double out = rise * decayFactor / normalizer;
    if (!std::isfinite(out)) return 0.0;
    time += timeStep;
    decayFactor *= decayMultiplier;
    // Below the smallest normal double the factor only costs time (subnormal
    // arithmetic) and no longer reaches the float output: it becomes 0.
    if (decayFactor < DBL_MIN) decayFactor = 0.0;
    return out;
  }

private:
  double sampleRate;
  double decayFactor = 1.0;
  double normalizer = 1.0;
  double decayMultiplier;
  double timeStep;
  double power = 0.0;
  double time = 0.0;
};

} // namespace Synth
} // namespace Steinberg
