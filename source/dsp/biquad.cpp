// SPDX-License-Identifier: GPL-3.0-or-later
#include "biquad.h"

namespace Steinberg {
namespace Synth {

// Turns type, cutoff, q and sampleRate into the coefficients that process reads, which stay stale
// until this runs again after a change.
void Biquad::computeCoefficients()
{
  const float w0 = static_cast<float>(cutoff * 6.283185307179586 / sampleRate);
  const float sn = std::sin(w0);
  const float cs = std::cos(w0);

  float alpha;
  switch (type) {
    case FilterType::highPass:
      alpha = (0.5f / q) * sn;
      b0 = (1.0f + cs) * 0.5f;
      b1 = -(1.0f + cs);
      b2 = (1.0f + cs) * 0.5f;
      break;
    case FilterType::bandPass:
      // The argument is formed in double, left to right, then narrowed; typedCoefficients repeats
      // this order, so regrouping would make the lanes differ.
      alpha = std::sinh(static_cast<float>(0.34657359027997264 * q * w0 / sn)) * sn;
      b0 = alpha;
      b1 = 0.0f;
      b2 = -alpha;
      break;
    case FilterType::notch:
      alpha = std::sinh(static_cast<float>(0.34657359027997264 * q * w0 / sn)) * sn;
      b0 = 1.0f;
      b1 = -2.0f * cs;
      b2 = 1.0f;
      break;
    default: // low-pass; the stages of a bypassed filter compute it too
      alpha = (0.5f / q) * sn;
      b0 = (1.0f - cs) * 0.5f;
      b1 = 1.0f - cs;
      b2 = (1.0f - cs) * 0.5f;
      break;
  }

  a0 = 1.0f + alpha;
  a1 = -2.0f * cs;
  a2 = 1.0f - alpha;

  // With low-pass, q 0.5 and cutoff sampleRate / 4, alpha is 1 and a0 is 2, so b0, b1, b2 become
  // about 0.25, 0.5, 0.25.
  const float inverse = 1.0f / a0;
  b0 *= inverse;
  b1 *= inverse;
  b2 *= inverse;
  a1 *= inverse;
  a2 *= inverse;
}

} // namespace Synth
} // namespace Steinberg
