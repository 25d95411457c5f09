// SPDX-License-Identifier: GPL-3.0-or-later
#include "modulationsources.h"

#include "../parameter/limiting.h"

#include <cmath>

namespace Steinberg {
namespace Synth {

void ModulationSources::advance(float frequency, float sampleRate, bool withSine)
{
  constexpr double twoPi = 6.283185307179586;
  constexpr float pi = 3.1415927f;

  // Wrapping by pi while advancing by 2 pi per cycle folds the sine into
  // arches that repeat at twice the frequency.
  if (frequency != stepFrequency || sampleRate != stepRate) {
    phaseStep = frequency * twoPi / sampleRate;
    stepFrequency = frequency;
    stepRate = sampleRate;
  }
  lfoPhase = static_cast<float>(phaseStep + lfoPhase);
  if (lfoPhase >= pi) lfoPhase -= pi;
  sineCurrent = false;
  if (withSine) sine();

  noiseSeed = noiseSeed * 1664525u + 1013904223u;
  const float w = static_cast<float>(static_cast<int32_t>(noiseSeed)) * 0x1p-31f;
  whiteValue = w;
  const double wd = w;

  // One-pole bank of a classic pink-noise filter; all input gains but the
  // last divided by 8.
  b0 = static_cast<float>(0.99886 * b0 + wd * 0.0069397375);
  b1 = static_cast<float>(0.99332 * b1 + wd * 0.0093844875);
  b2 = static_cast<float>(0.969 * b2 + wd * 0.0192315);
  b3 = static_cast<float>(0.8665 * b3 + wd * 0.0388107);
  b4 = static_cast<float>(0.55 * b4 + wd * 0.066619025);
  b5 = static_cast<float>(-0.7616 * b5 - wd * 0.00211225);
  const float sum = b1 + b0 + b2 + b3 + b4 + b5 + b6;
  const float pink = static_cast<float>(sum + wd * 0.067025);
  b6 = static_cast<float>(wd * 0.115926);
  noiseValue = clampUnit(pink) * 0.0625f;
}

float ModulationSources::mixed(float noiseMix)
{
  const float s = sine();
  return clampUnit(s + (noiseValue - s) * noiseMix);
}

} // namespace Synth
} // namespace Steinberg
