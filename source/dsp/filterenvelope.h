#pragma once

#include "clamping.h"

#include <cstdint>

namespace Steinberg {
namespace Synth {

// Linear ADSR for the filter's cutoff and resonance; its times are taken at
// note-on only.
class FilterEnvelope {
public:
  enum State : int32_t { attackStage, decayStage, sustainStage, releaseStage, finishedStage };

  explicit FilterEnvelope(float sampleRate)
    : sampleRate(sampleRate)
    , attackStep(5.0f / sampleRate)
    , decayStep(2.0f / sampleRate)
    , releaseStep(1.0f / sampleRate)
  {
  }

  // Times in seconds, sustain 0..1. The value is not reset: a retriggered
  // note rises from where the envelope stands.
  void noteOn(float attackTime, float decayTime, float sustainLevel, float releaseTime)
  {
    const float s = clampLevel(sustainLevel);
    state = attackStage;
    sustainValue = s;
    oneMinusSustain = 1.0f - s;
    attackStep = 1.0f / (attackTime * sampleRate);
    decayStep = 1.0f / (decayTime * sampleRate);
    releaseStep = 1.0f / (releaseTime * sampleRate);
  }

  float process()
  {
    switch (state) {
      case attackStage:
        value += attackStep;
        if (value >= 1.0f) {
          state = decayStage;
          value = 1.0f;
        }
        return value;
      case decayStage:
        value -= oneMinusSustain * decayStep;
        if (value > sustainValue) return value;
        value = sustainValue;
        state = sustainStage;
        return sustainValue;
      case sustainStage:
        return sustainValue;
      case releaseStage:
        value -= releaseLevel * releaseStep;
        if (value >= 0.0f) return value;
        state = finishedStage;
        value = 0.0f;
        return 0.0f;
      default:
        return 0.0f;
    }
  }

  void release()
  {
    releaseLevel = value;
    state = releaseStage;
  }

  int32_t stage() const { return state; }
  float current() const { return value; }

private:
  int32_t state = attackStage;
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
