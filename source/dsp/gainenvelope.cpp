// SPDX-License-Identifier: GPL-3.0-or-later
#include "gainenvelope.h"

#include "../parameter/limiting.h"
#include "smoother.h"

#include <algorithm>
#include <cmath>

namespace Steinberg {
namespace Synth {

void GainEnvelope::set(const GainEnvelopeSettings& settings)
{
  threshold = settings.threshold;
  decayTime = std::max(4.0f / sampleRate, settings.decay);

  const float s = clampLevel(settings.sustain);
  sustainTarget = s;
  sustainStep = (s - sustainCurrent) / settings.rampLength;
  oneMinusSustain = 1.0f - s;

  fadeLength = static_cast<int32_t>(sampleRate * settings.fadeTime);

  // The release falls by the threshold's range before the fade-out, so that
  // release plus fade last about the release time.
  const float releaseSamples = sampleRate * settings.release;
  if (releaseSamples > fadeLength)
    releaseMultiplier = std::pow(threshold, 1.0f / (releaseSamples - fadeLength));
  else
    releaseMultiplier = threshold;

  switch (state) {
    case Stage::attack:
      multiplier = std::pow(1.0f / threshold, 1.0f / (sampleRate * std::max(4.0f / sampleRate, settings.attack)));
      break;
    case Stage::decay:
      // The decay time as given, not decayTime's four-sample floor: the
      // decay entered from the attack uses the floor, a refresh during the
      // decay does not. Both are deliberate and fix the sound.
      multiplier = std::pow(threshold, 1.0f / (sampleRate * settings.decay));
      break;
    case Stage::release: multiplier = releaseMultiplier; break;
    default: break;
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
    case Stage::attack:
      value = multiplier * value;
      if (value >= 1.0f) {
        // The attack ends at full level, however far its last step went:
        // with attacks of a few samples that step overshoots by several
        // times, and the decay would start from there.
        state = Stage::decay;
        multiplier = std::pow(threshold, 1.0f / (decayTime * sampleRate));
        value = 1.0f;
      }
      out = value;
      break;

    case Stage::decay:
      value = multiplier * value;
      out = value * oneMinusSustain + s;
      if (!(out > s + threshold)) state = Stage::sustain;
      break;

    case Stage::sustain: return s;

    case Stage::release:
      value = multiplier * value;
      out = value * releaseLevel;
      if (!(value > threshold)) {
        value = out;
        state = Stage::fadeOut;
        return out;
      }
      break;

    case Stage::fadeOut:
      fadeCounter -= 1;
      value = multiplier * value;
      if (fadeCounter > 0) return fade(value);
      state = Stage::finished;
      value = 0.0f;
      return 0.0f;

    default: return 0.0f;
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
  if (state == Stage::decay) level = value * oneMinusSustain + sustainCurrent;
  multiplier = releaseMultiplier;
  releaseLevel = level;
  value = 1.0f;
  state = Stage::release;
}

} // namespace Synth
} // namespace Steinberg
