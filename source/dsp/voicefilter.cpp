// SPDX-License-Identifier: GPL-3.0-or-later
#include "voicefilter.h"

#include "../parameter/limiting.h"

#include <algorithm>
#include <cmath>

namespace Steinberg {
namespace Synth {

void VoiceFilter::noteOn(FilterType type, ShaperType shaperType, bool clearMemory)
{
  if (clearMemory) {
    for (auto& stage : stages) stage.clearMemory();
    lastOutput = 0.0f;
  }
  const FilterType stageType = type == FilterType::bypass ? FilterType::lowPass : type;
  for (auto& stage : stages) stage.type = stageType;
  coefficientsValid = false;
  shaper = shaperType;
}

void VoiceFilter::setControl(const FilterControl& c)
{
  // Envelope and key follow each move the cutoff by up to 8 octaves; the
  // result stays within 20 Hz to maxCutoff.
  const float fe = c.envelope;
  const float octaves = (c.keyToCutoff * c.note01 + fe * c.cutoffAmount) * 8.0f;
  const float factor = octaves == 0.0f ? 1.0f : std::pow(2.0f, octaves);
  const float f = limitToRange(factor * c.cutoff, 20.0f, maxCutoff);

  const float r = std::max(limitToUnitInterval(fe * c.resonanceAmount * fe + c.resonance), 1e-5f);

  // Settled controls give the same coefficients again; only a change needs
  // the sine, cosine and division.
  Biquad& first = stages[0];
  const float newCutoff = f > 0.0f ? f : 0.0f;
  if (!coefficientsValid || first.q != r || first.cutoff != newCutoff) {
    first.q = r;
    first.cutoff = newCutoff;
    first.computeCoefficients();
    for (size_t i = 1; i < stages.size(); ++i) stages[i].copyCoefficients(first);
    coefficientsValid = true;
  }

  feedback = limitToUnitInterval(c.keyToFeedback * 2.0f * c.note01 + c.feedback);
  saturation = c.saturation;
}

float VoiceFilter::shape(ShaperType shaperType, float x)
{
  switch (shaperType) {
    case ShaperType::tanh: return std::tanh(x);
    case ShaperType::shaperA:
      // Oscillating curve whose swings shrink as |x| grows.
      return std::sin(6.2831855f * x) / (x * 10.0f * x + 1.0f);
    case ShaperType::shaperB: {
      // e^3 / 27: peak of +-1 at x = +-3.
      const double cubic = x * 0.7439087749328765 * x * x;
      return static_cast<float>(std::exp(-std::abs(x)) * cubic);
    }
    default: return clampUnit(x);
  }
}

float VoiceFilter::process(float input)
{
  const float x = (input - lastOutput * feedback) * saturation;
  float v = shape(shaper, x);
  lastOutput = v;
  for (auto& stage : stages) {
    v = stage.process(v);
    lastOutput = v;
  }
  return v;
}

} // namespace Synth
} // namespace Steinberg
