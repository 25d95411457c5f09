#pragma once

#include <cstdint>

namespace Steinberg {
namespace Synth {

// Exponential amplitude envelope with a smoothed sustain level and 1 ms
// raised-cosine fades at note start and voice end.
class GainEnvelope {
public:
  enum State : int32_t { attackStage, decayStage, sustainStage, releaseStage, fadeOutStage, finishedStage };

  explicit GainEnvelope(float sampleRate) : sampleRate(sampleRate) {}

  // Times in seconds, sustain 0..1, threshold = level treated as silence;
  // rampLength (samples) paces the sustain smoothing. Called at note-on and
  // once per block for every sounding voice.
  void set(float attackTime, float decay, float sustainLevel, float releaseTime,
    float fadeTime, float thresholdLevel, float rampLength);

  // Restarts the attack from silence level (the fade position carries over).
  void start()
  {
    state = attackStage;
    value = 1e-5f;
  }

  float process();
  void release();

  int32_t stage() const { return state; }
  float sustainLevel() const { return sustainCurrent; }
  int32_t fadeSamples() const { return fadeLength; }

private:
  float fade(float level) const;

  int32_t fadeLength = 0;
  int32_t fadeCounter = 0;
  int32_t state = attackStage;
  float sampleRate;
  float decayTime = 0.0f;
  float oneMinusSustain = 1.0f;
  float releaseMultiplier = 0.0f;
  float releaseLevel = 1.0f;
  float multiplier = 0.0f;
  float value = 1e-5f;
  float threshold = 1e-5f;
  float sustainCurrent = 1.0f;
  float sustainTarget = 1.0f;
  float sustainStep = 0.0f;
};

} // namespace Synth
} // namespace Steinberg
