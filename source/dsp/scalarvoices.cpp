// SPDX-License-Identifier: GPL-3.0-or-later
#include "scalarvoices.h"

namespace Steinberg {
namespace Synth {

ScalarVoices::ScalarVoices(float sampleRate, float rampLength, float fmScale)
{
  for (auto& slot : voices) slot = std::make_unique<Voice>(sampleRate, rampLength, fmScale);
}

VoiceView ScalarVoices::view(size_t slot) const
{
  const Voice& v = *voices[slot];
  VoiceView view;
  view.state = v.state;
  view.noteId = v.noteId;
  view.note01 = v.note01;
  view.frequency = v.frequency;
  view.gain = v.gain;
  view.gainStage = v.gainEnvelope.stage();
  view.sustainLevel = v.gainEnvelope.sustainLevel();
  return view;
}

void ScalarVoices::noteOn(size_t slot, int32_t id, float note01, float frequency, float velocity,
                          const ParameterBlock& parameters, float rampLength)
{
  voices[slot]->noteOn(id, note01, frequency, velocity, parameters, rampLength);
}

void ScalarVoices::refreshGainEnvelopes(const ParameterBlock& parameters, float rampLength)
{
  for (auto& v : voices)
    if (v->state != Voice::State::free) v->refreshGainEnvelope(parameters, rampLength);
}

void ScalarVoices::sum(const VoiceInputs* inputs, size_t inputStride, size_t samples, float* sums)
{
  for (size_t j = 0; j < samples; ++j) {
    float sum = 0.0f;
    for (auto& v : voices)
      if (v->state != Voice::State::free) sum += v->process(inputs[j * inputStride]);
    sums[j] = sum;
  }
}

void ScalarVoices::steal(size_t slot, const VoiceInputs& frozen, TransitionBuffer& ring)
{
  // The stolen voice's next 5 ms, faded out with a raised cosine, go into
  // the ring on top of whatever it still holds. A copy plays them, so the
  // new note starts from the state the voice had at the steal.
  Voice stolen = *voices[slot];
  const size_t n = ring.samples.size();
  const size_t r = ring.readPos;
  ring.active = true;
  ring.endPos = r;
  for (size_t l = 0; l < n; ++l) {
    if (stolen.state == Voice::State::free) {
      ring.endPos = (r + l) % n;
      break;
    }
    ring.samples[(r + l) % n] += stolen.process(frozen) * TransitionBuffer::weight(l, n);
  }
}

} // namespace Synth
} // namespace Steinberg
