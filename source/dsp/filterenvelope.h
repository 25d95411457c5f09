// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "../parameter/limiting.h"

#include <cstdint>

namespace Steinberg {
namespace Synth {

// Linear ADSR for the filter's cutoff and resonance; its times are taken at
// note-on only.
class FilterEnvelope {
public:
  enum class Stage : int32_t { attack, decay, sustain, release, finished };

  explicit FilterEnvelope(float sampleRate)
    : sampleRate(sampleRate)
    , attackStep(5.0f / sampleRate)
    , decayStep(2.0f / sampleRate)
    , releaseStep(1.0f / sampleRate)
  {}

  // Times in seconds, sustain 0..1. The value is not reset: a retriggered
  // note rises from where the envelope stands.
  void noteOn(float attackTime, float decayTime, float sustainLevel, float releaseTime)
  {
    const float s = clampLevel(sustainLevel);
    state = Stage::attack;
    sustainValue = s;
    oneMinusSustain = 1.0f - s;
    // A time of 0 gives an infinite step, which ends its stage on the first sample.
    attackStep = 1.0f / (attackTime * sampleRate);
    decayStep = 1.0f / (decayTime * sampleRate);
    releaseStep = 1.0f / (releaseTime * sampleRate);
  }

  float process()
  {
    switch (state) {
      case Stage::attack:
        value += attackStep;
        if (value >= 1.0f) {
          state = Stage::decay;
          value = 1.0f;
        }
        return value;
      case Stage::decay:
        // Scaling by the distance to sustain makes the decay time span the whole fall: with
        // sustain 0.25 and a decay of 100 samples, each takes off 0.0075.
        value -= oneMinusSustain * decayStep;
        if (value > sustainValue) return value;
        value = sustainValue;
        state = Stage::sustain;
        return sustainValue;
      case Stage::sustain: return sustainValue;
      case Stage::release:
        value -= releaseLevel * releaseStep;
        if (value >= 0.0f) return value;
        state = Stage::finished;
        value = 0.0f;
        return 0.0f;
      default: return 0.0f;
    }
  }

  void release()
  {
    // The fall is scaled by the level held now, so a release takes its full time from wherever it
    // starts, even mid-attack.
    releaseLevel = value;
    state = Stage::release;
  }

  Stage stage() const { return state; }
  float current() const { return value; }

private:
  Stage state = Stage::attack;
  float value = 0.0f;
  float sampleRate;
  float sustainValue = 0.2f;
  float attackStep;
  float decayStep;
  float oneMinusSustain = 0.8f;
  float releaseStep;
  float releaseLevel = 0.0f;
};

} // namespace Synth
} // namespace Steinberg
