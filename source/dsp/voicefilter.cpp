#include "voicefilter.h"

#include "clamping.h"

#include <cmath>

namespace Steinberg {
namespace Synth {

void VoiceFilter::noteOn(int32_t type, int32_t shaperIndex, bool clearMemory)
{
  if (clearMemory) {
    for (auto& stage : stages) stage.clearMemory();
    lastOutput = 0.0f;
  }
  const int32_t stageType = (type >= filterHP && type <= filterNotch) ? type : filterLP;
  for (auto& stage : stages) stage.type = stageType;
  coefficientsValid = false;
  shaper = (shaperIndex >= shaperTanh && shaperIndex <= shaperB) ? shaperIndex : shaperHardClip;
}

void VoiceFilter::setControl(float fe, float note01, float cutoffHz, float resonance,
  float feedbackAmount, float saturationAmount, float cutoffAmount, float resonanceAmount,
  float keyToCutoff, float keyToFeedback)
{
  // Envelope and key follow each move the cutoff by up to 8 octaves; the
  // result stays within 20 Hz to maxCutoff.
  const float octaves = (keyToCutoff * note01 + fe * cutoffAmount) * 8.0f;
  const float factor = octaves == 0.0f ? 1.0f : std::pow(2.0f, octaves);

  float f = factor * cutoffHz;
  if (f >= 20.0f)
    f = f < maxCutoff ? f : maxCutoff;
  else
    f = 20.0f;

  float r = fe * resonanceAmount * fe + resonance;
  if (r >= 0.0f)
    r = r < 1.0f ? r : 1.0f;
  else
    r = 0.0f;
  r = r > 1e-5f ? r : 1e-5f;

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

  const float fb = keyToFeedback * 2.0f * note01 + feedbackAmount;
  feedback = fb >= 0.0f ? (fb < 1.0f ? fb : 1.0f) : 0.0f;
  saturation = saturationAmount;
}

float VoiceFilter::shape(int32_t shaperIndex, float x)
{
  switch (shaperIndex) {
    case shaperTanh:
      return std::tanh(x);
    case shaperA:
      // Oscillating curve whose swings shrink as |x| grows.
      return std::sin(6.2831855f * x) / (x * 10.0f * x + 1.0f);
    case shaperB: {
      // e^3 / 27: peak of +-1 at x = +-3.
      const double cubic = x * 0.7439087749328765 * x * x;
      return static_cast<float>(std::exp(-std::abs(x)) * cubic);
    }
    default:
      return clampUnit(x);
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
