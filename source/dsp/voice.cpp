#include "voice.h"

#include "scales.h"

#include <cmath>

namespace Steinberg {
namespace Synth {

namespace {
constexpr float fadeTime = 0.001f;  // seconds, start and end fades
constexpr float silence = 1e-5f;    // -100 dB
} // namespace

Voice::Voice(float sampleRate, float rampLength)
  : osc1(sampleRate)
  , osc2(sampleRate)
  , filter(sampleRate)
  , gainEnvelope(sampleRate)
  , filterEnvelope(sampleRate)
  , modEnvelope(sampleRate)
{
  gainEnvelope.set(0.2f, 0.5f, 0.2f, 1.0f, fadeTime, silence, rampLength);
  modEnvelope.reset(0.0, 1.0);
}

void Voice::refreshGainEnvelope(const ParameterBlock& p, float rampLength)
{
  using Ondrel::Scales;
  gainEnvelope.set(static_cast<float>(Scales::envelopeA.map(p.gainAttack)),
    static_cast<float>(Scales::envelopeD.map(p.gainDecay)),
    static_cast<float>(Scales::envelopeS.map(p.gainSustain)),
    static_cast<float>(Scales::envelopeR.map(p.gainRelease)), fadeTime, silence, rampLength);
}

void Voice::noteOn(int32_t id, float newNote01, float newFrequency, float newVelocity,
  const ParameterBlock& p, float rampLength)
{
  using Ondrel::Scales;

  note01 = newNote01;
  frequency = newFrequency;
  velocity = newVelocity;
  state = held;
  noteId = id;

  if (p.osc1PhaseLock) osc1.lockPhase(unscaled(p.osc1Phase));
  if (p.osc2PhaseLock) osc2.lockPhase(unscaled(p.osc2Phase));

  const bool clean = !p.dirtyBuffer;
  if (clean) {
    osc1Last = 0.0f;
    osc2Last = 0.0f;
  }
  filter.noteOn(p.filterType, p.filterShaper, clean);
  filterBypass = p.filterType == FilterType::filterBypass;

  gainEnvelope.start();
  refreshGainEnvelope(p, rampLength);

  filterEnvelope.noteOn(static_cast<float>(Scales::envelopeA.map(p.filterEnvAttack)),
    static_cast<float>(Scales::envelopeD.map(p.filterEnvDecay)),
    static_cast<float>(Scales::envelopeS.map(p.filterEnvSustain)),
    static_cast<float>(Scales::envelopeR.map(p.filterEnvRelease)));

  modEnvelope.reset(Scales::modEnvAttack.map(p.modEnvAttack), Scales::modEnvCurve.map(p.modEnvCurve));
}

void Voice::release()
{
  state = released;
  gainEnvelope.release();
  filterEnvelope.release();
}

float Voice::process(const VoiceInputs& in)
{
  const float e = static_cast<float>(modEnvelope.process());
  const float bentFrequency = frequency * in.pitchBend;

  osc1.setFrequency({bentFrequency, e, in.lfo, in.osc1Ratio, in.osc1Sync, in.osc1SyncType,
    in.osc1PTROrder, in.modEnvToFreq1, in.modEnvToSync1, in.lfoToFreq1, in.lfoToSync1});
  osc2.setFrequency({bentFrequency, e, in.lfo, in.osc2Ratio, in.osc2Sync, in.osc2SyncType,
    in.osc2PTROrder, in.modEnvToFreq2, in.modEnvToSync2, in.lfoToFreq2, in.lfoToSync2});

  // Both FM routes use the previous sample's outputs.
  const float o1 = osc1.process(0.0f, in.fmOsc1ToSync1 * osc1Last + in.fmOsc2ToSync1 * osc2Last);
  const float o2 = osc2.process(in.fmOsc1ToFreq2 * osc1Last, 0.0f);
  osc1Last = o1;
  osc2Last = o2;

  const float g = gainEnvelope.process();
  if (gainEnvelope.stage() == GainEnvelope::finishedStage) state = free;

  const float c = in.gainEnvCurve;
  gain = ((std::tanh(3.0f * c * g) - g) * c + g) * velocity;

  const float mix = o2 * in.osc2Gain + o1 * in.osc1Gain;
  if (filterBypass) return mix * gain;

  const float fe = filterEnvelope.process();
  filter.setControl(fe, note01, in.cutoff, in.resonance, in.feedback, in.saturation,
    in.cutoffAmount, in.resonanceAmount, in.keyToCutoff, in.keyToFeedback);
  return filter.process(mix) * gain;
}

} // namespace Synth
} // namespace Steinberg
