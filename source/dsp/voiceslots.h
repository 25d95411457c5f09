// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "../parameter/parameterblock.h"
#include "gainenvelope.h"
#include "transitionbuffer.h"
#include "voice.h"
#include "voiceinputs.h"

#include <cstddef>
#include <cstdint>

namespace Steinberg {
namespace Synth {

// What the engine and its tests read of one slot's voice.
struct VoiceView {
  Voice::State state = Voice::State::free;
  int32_t noteId = -1;
  float note01 = 0.0f;
  float frequency = 0.0f; // Hz
  float gain = 0.0f;      // last sample's curved envelope times velocity
  GainEnvelope::Stage gainStage = GainEnvelope::Stage::attack;
  float sustainLevel = 0.0f;
};

// The engine's 32 voices, whichever way they are computed: one Voice per
// slot (the reference), or eight slots per bank of SIMD lanes. Every
// operation gives the same samples either way; only the audio thread calls
// them, and none allocates.
class VoiceSlots {
public:
  static constexpr size_t count = 32;

  virtual ~VoiceSlots() = default;

  virtual VoiceView view(size_t slot) const = 0;

  // The first slot whose voice carries the id or is free; count when none.
  virtual size_t slotFor(int32_t noteId) const
  {
    for (size_t i = 0; i < count; ++i) {
      const VoiceView v = view(i);
      if (v.noteId == noteId || v.state == Voice::State::free) return i;
    }
    return count;
  }

  // The voice a steal takes: the quietest that is not in its attack (by its
  // last gain), slot 0 when all are.
  virtual size_t stealCandidate() const
  {
    size_t candidate = 0;
    float quietest = 1.0f;
    for (size_t i = 0; i < count; ++i) {
      const VoiceView v = view(i);
      if (v.gainStage != GainEnvelope::Stage::attack && v.gain < quietest) {
        quietest = v.gain;
        candidate = i;
      }
    }
    return candidate;
  }
  virtual void noteOn(size_t slot, int32_t id, float note01, float frequency, float velocity,
                      const ParameterBlock& parameters, float rampLength) = 0;
  virtual void release(size_t slot) = 0;
  // After noteOn, for a voice that was free: its sustain level starts where
  // the settings put it instead of gliding there (GainEnvelope::settleSustain).
  virtual void settleSustain(size_t slot) = 0;
  // After a steal, before the new note starts: the note fades in like one on
  // a silent voice (GainEnvelope::restartFade).
  virtual void restartFade(size_t slot) = 0;
  // The block's gain envelope parameters for every voice that is not free.
  virtual void refreshGainEnvelopes(const ParameterBlock& parameters, float rampLength) = 0;

  // The most samples one sum or playTransition call renders.
  static constexpr size_t maxSpan = 32;

  // The next `samples` samples (at most maxSpan) of every voice that is not
  // free: sums[j] gets sample j of every voice summed in slot order from +0,
  // each voice reading inputs[j * inputStride] (stride 0: one set for all).
  virtual void sum(const VoiceInputs* inputs, size_t inputStride, size_t samples, float* sums) = 0;

  // A steal: the voice in the slot goes on for the ring's length with the
  // inputs frozen as they are now, fading out, mixed into the ring from its
  // read position on; the caller then starts the new note in the slot.
  virtual void steal(size_t slot, const VoiceInputs& frozen, TransitionBuffer& ring) = 0;

  // Plays the ring's next samples (at most maxSpan) while it is active, one
  // per sample: takes the sample at the read position (with the tails'
  // samples for it), clears it, moves on and adds it to sums[j]; the ring
  // stops at the end position of the latest steal, and the samples after
  // that are left as they are.
  virtual void playTransition(TransitionBuffer& ring, size_t samples, float* sums) = 0;

  // Puts every tail still to come into the ring at once, as a steal renders
  // it, before something changes the ring (setup).
  virtual void settleTails(TransitionBuffer& ring) = 0;
};

// The ring's own playback step: the sample at the read position, cleared.
inline float takeRingSample(TransitionBuffer& ring, float sample)
{
  const size_t n = ring.samples.size();
  ring.samples[ring.readPos] = 0.0f;
  ring.readPos = (ring.readPos + 1) % n;
  if (ring.readPos == ring.endPos) ring.active = false;
  return sample;
}

} // namespace Synth
} // namespace Steinberg
