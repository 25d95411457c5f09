#include "gainenvelope.h"

#include "clamping.h"
#include "smoother.h"

#include <algorithm>
#include <cmath>

namespace Steinberg {
namespace Synth {

void GainEnvelope::set(float attackTime, float decay, float sustainLevel,
  float releaseTime, float fadeTime, float thresholdLevel, float rampLength)
{
  threshold = thresholdLevel;
  decayTime = std::max(4.0f / sampleRate, decay);

  const float s = clampLevel(sustainLevel);
  sustainTarget = s;
  sustainStep = (s - sustainCurrent) / rampLength;
  oneMinusSustain = 1.0f - s;

  fadeLength = static_cast<int32_t>(sampleRate * fadeTime);

  // The release falls by the threshold's range before the fade-out, so that
  // release plus fade last about the release time.
  const float releaseSamples = sampleRate * releaseTime;
  if (releaseSamples > fadeLength)
    releaseMultiplier = std::pow(threshold, 1.0f / (releaseSamples - fadeLength));
  else
    releaseMultiplier = threshold;

  switch (state) {
    case attackStage:
      multiplier = std::pow(1.0f / threshold,
        1.0f / (sampleRate * std::max(4.0f / sampleRate, attackTime)));
      break;
    case decayStage:
      multiplier = std::pow(threshold, 1.0f / (sampleRate * decay));
      break;
    case releaseStage:
      multiplier = releaseMultiplier;
      break;
    default:
      break;
  }
}

float GainEnvelope::fade(float level) const
{
  const float ratio = static_cast<float>(fadeCounter) / static_cast<float>(fadeLength);
  const float angle = static_cast<float>(3.141592653589793 * ratio);
  return (1.0f - std::cos(angle)) * 0.5f * level;
}

float GainEnvelope::process()
{
  sustainCurrent = LinearSmoother::advanceRamp(sustainCurrent, sustainTarget, sustainStep);
  const float s = sustainCurrent;

  float out;
  switch (state) {
    case attackStage:
      value = multiplier * value;
      if (value >= 1.0f) {
        state = decayStage;
        multiplier = std::pow(threshold, 1.0f / (decayTime * sampleRate));
      }
      out = value;
      break;

    case decayStage:
      value = multiplier * value;
      out = value * oneMinusSustain + s;
      if (!(out > s + threshold)) state = sustainStage;
      break;

    case sustainStage:
      return s;

    case releaseStage:
      value = multiplier * value;
      out = value * releaseLevel;
      if (!(value > threshold)) {
        value = out;
        state = fadeOutStage;
        return out;
      }
      break;

    case fadeOutStage:
      fadeCounter -= 1;
      value = multiplier * value;
      if (fadeCounter > 0) return fade(value);
      state = finishedStage;
      value = 0.0f;
      return 0.0f;

    default:
      return 0.0f;
  }

  if (fadeCounter < fadeLength) {
    fadeCounter += 1;
    return fade(out);
  }
  return out;
}

void GainEnvelope::release()
{
  float level = sustainCurrent;
  if (state == decayStage) level = value * oneMinusSustain + sustainCurrent;
  multiplier = releaseMultiplier;
  releaseLevel = level;
  value = 1.0f;
  state = releaseStage;
}

} // namespace Synth
} // namespace Steinberg
