// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cmath>

namespace Steinberg {
namespace Synth {

// Linear ramp toward a target, replanned from the current value at every
// block start. The value starts at 1 until the engine settles it.
struct LinearSmoother {
  float current = 1.0f;
  float target = 1.0f;
  float step = 0.0f;

  // rampLength in samples (at least 1).
  void setTarget(float value, float rampLength)
  {
    target = value;
    step = (target - current) / rampLength;
  }

  // Puts the value on the target with no ramp left.
  void settle()
  {
    current = target;
    step = 0.0f;
  }

  float advance()
  {
    current = advanceRamp(current, target, step);
    return current;
  }

  // One step of the ramp rule, shared with the gain envelope's sustain.
  // The ramp ends exactly on the target: it snaps when the step did not move
  // the value (a step below half an ulp), when it reached or passed the
  // target, or within 1e-5 of it. An unordered comparison (not a number)
  // leaves the value alone.
  static float advanceRamp(float value, float target, float step)
  {
    if (!(value < target || value > target)) return value;
    const bool rising = value < target;
    const float next = value + step;
    if (next == value || (rising ? next >= target : next <= target) || std::abs(next - target) < 1e-5) return target;
    return next;
  }
};

} // namespace Synth
} // namespace Steinberg
