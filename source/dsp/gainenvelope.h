// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace Steinberg {
namespace Synth {

// What GainEnvelope::set takes.
struct GainEnvelopeSettings {
  float attack = 0.0f;     // seconds
  float decay = 0.0f;      // seconds
  float sustain = 0.0f;    // level 0..1
  float release = 0.0f;    // seconds
  float fadeTime = 0.0f;   // seconds, the fades at note start and voice end
  float threshold = 0.0f;  // level treated as silence
  float rampLength = 0.0f; // samples, paces the sustain smoothing
};

// Exponential amplitude envelope with a smoothed sustain level and 1 ms
// raised-cosine fades at note start and voice end.
class GainEnvelope {
public:
  enum class Stage : int32_t { attack, decay, sustain, release, fadeOut, finished };

  explicit GainEnvelope(float sampleRate) : sampleRate(sampleRate) {}

  // Called at note-on and once per block for every sounding voice.
  void set(const GainEnvelopeSettings& settings);

  // Restarts the attack from silence level (the fade position carries over).
  void start()
  {
    state = Stage::attack;
    value = 1e-5f;
  }

  float process();
  void release();

  // A note that starts from silence has no earlier level to glide from: the
  // sustain level is where the block's settings put it.
  void settleSustain()
  {
    sustainCurrent = sustainTarget;
    sustainStep = 0.0f;
  }
  // The start fade runs again, as for a voice that was silent.
  void restartFade() { fadeCounter = 0; }

  Stage stage() const { return state; }
  float sustainLevel() const { return sustainCurrent; }

private:
  float fade(float level) const;

  int32_t fadeLength = 0;
  int32_t fadeCounter = 0;
  Stage state = Stage::attack;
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
