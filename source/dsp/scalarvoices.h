// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "voice.h"
#include "voiceslots.h"

#include <array>
#include <memory>

namespace Steinberg {
namespace Synth {

// One Voice object per slot, the voices computed one after the other, and a
// steal's tail rendered into the ring at once. The reference the lanes are
// held against, sample for sample.
class ScalarVoices : public VoiceSlots {
public:
  // fmScale: Voice::fmScaleFor the engine's rate.
  ScalarVoices(float sampleRate, float rampLength, float fmScale);

  VoiceView view(size_t slot) const override;
  void noteOn(size_t slot, int32_t id, float note01, float frequency, float velocity, const ParameterBlock& parameters,
              float rampLength) override;
  void release(size_t slot) override { voices[slot]->release(); }
  void settleSustain(size_t slot) override { voices[slot]->gainEnvelope.settleSustain(); }
  void restartFade(size_t slot) override { voices[slot]->gainEnvelope.restartFade(); }
  void refreshGainEnvelopes(const ParameterBlock& parameters, float rampLength) override;
  void sum(const VoiceInputs* inputs, size_t inputStride, size_t samples, float* sums) override;
  void steal(size_t slot, const VoiceInputs& frozen, TransitionBuffer& ring) override;
  void playTransition(TransitionBuffer& ring, size_t samples, float* sums) override
  {
    for (size_t j = 0; j < samples && ring.active; ++j) sums[j] += takeRingSample(ring, ring.samples[ring.readPos]);
  }
  void settleTails(TransitionBuffer&) override {}

  const Voice& voice(size_t slot) const { return *voices[slot]; }

private:
  std::array<std::unique_ptr<Voice>, count> voices;
};

} // namespace Synth
} // namespace Steinberg
