// SPDX-License-Identifier: GPL-3.0-or-later
#include "voice.h"

#include "../parameter/scales.h"

#include <cmath>

namespace Steinberg {
namespace Synth {

// Turns the engine's per-sample inputs into one mono sample for a single note. Note-on latches
// pitch, filter type and two of the envelopes, and the gain envelope's settings can be replaced
// while the note sounds. Each process call then runs modulation envelope, oscillators, gain
// envelope and filter in that order, with FM fed from the outputs stored by the call before. A
// voice goes from held through released to free, which process sets once the gain envelope has
// finished.
GainEnvelopeSettings Voice::initialGainEnvelopeSettings(float rampLength)
{
  GainEnvelopeSettings settings;
  settings.attack = 0.2f;
  settings.decay = 0.5f;
  settings.sustain = 0.2f;
  settings.release = 1.0f;
  settings.fadeTime = fadeTime;
  settings.threshold = silence;
  settings.rampLength = rampLength;
  return settings;
}

// Depends on no voice state, so one result holds for all voices of a block.
GainEnvelopeSettings Voice::gainEnvelopeSettings(const ParameterBlock& p, float rampLength)
{
  using Ondrel::Scales;
  GainEnvelopeSettings settings;
  settings.attack = static_cast<float>(Scales::envelopeA.map(p.gainAttack));
  settings.decay = static_cast<float>(Scales::envelopeD.map(p.gainDecay));
  settings.sustain = static_cast<float>(Scales::envelopeS.map(p.gainSustain));
  settings.release = static_cast<float>(Scales::envelopeR.map(p.gainRelease));
  settings.fadeTime = fadeTime;
  settings.threshold = silence;
  settings.rampLength = rampLength;
  return settings;
}

Voice::Voice(float sampleRate, float rampLength, float fmDepthScale)
  : osc1(sampleRate)
  , osc2(sampleRate)
  , fmScale(fmDepthScale)
  , filter(sampleRate)
  , gainEnvelope(sampleRate)
  , filterEnvelope(sampleRate)
  , modEnvelope(sampleRate)
{
  // No parameter block is at hand here; noteOn replaces these settings before the note's first
  // sample.
  gainEnvelope.set(initialGainEnvelopeSettings(rampLength));
  modEnvelope.reset(0.0, 1.0);
}

void Voice::refreshGainEnvelope(const ParameterBlock& p, float rampLength)
{
  gainEnvelope.set(gainEnvelopeSettings(p, rampLength));
}

void Voice::noteOn(int32_t id, float newNote01, float newFrequency, float newVelocity, const ParameterBlock& p,
                   float rampLength)
{
  using Ondrel::Scales;

  note01 = newNote01;
  frequency = newFrequency;
  velocity = newVelocity;
  state = State::held;
  noteId = id;

  // Without the lock an oscillator runs on from the phase the previous note left.
  if (p.osc1PhaseLock) osc1.lockPhase(unscaled(p.osc1Phase));
  if (p.osc2PhaseLock) osc2.lockPhase(unscaled(p.osc2Phase));

  // A set dirtyBuffer keeps the last oscillator outputs and the filter memory, so remains of the
  // previous note feed the new one's FM and filter.
  const bool clean = !p.dirtyBuffer;
  if (clean) {
    osc1Last = 0.0f;
    osc2Last = 0.0f;
  }
  const FilterType type = filterTypeFromIndex(p.filterType);
  filter.noteOn(type, shaperFromIndex(p.filterShaper), clean);
  filterBypass = type == FilterType::bypass;

  gainEnvelope.start();
  refreshGainEnvelope(p, rampLength);

  // Unlike the gain envelope, this one and the modulation envelope keep their note-on settings
  // until the next note.
  filterEnvelope.noteOn(static_cast<float>(Scales::envelopeA.map(p.filterEnvAttack)),
                        static_cast<float>(Scales::envelopeD.map(p.filterEnvDecay)),
                        static_cast<float>(Scales::envelopeS.map(p.filterEnvSustain)),
                        static_cast<float>(Scales::envelopeR.map(p.filterEnvRelease)));

  modEnvelope.reset(Scales::modEnvAttack.map(p.modEnvAttack), Scales::modEnvCurve.map(p.modEnvCurve));
}

void Voice::release()
{
  // The voice still sounds in this state; the modulation envelope has no release and runs on.
  state = State::released;
  gainEnvelope.release();
  filterEnvelope.release();
}

float Voice::process(const VoiceInputs& in)
{
  const float e = static_cast<float>(modEnvelope.process());

  // One multiplication, exactly the note frequency while the bend is centred.
  const float noteFrequency = frequency * in.pitchBend;

  OscillatorControl control1;
  control1.noteFrequency = noteFrequency;
  control1.modEnvelope = e;
  control1.lfo = in.lfo;
  control1.ratio = in.osc1Ratio;
  control1.sync = in.osc1Sync;
  control1.syncType = syncTypeFromIndex(in.osc1SyncType);
  control1.ptrOrder = in.osc1PTROrder;
  control1.modEnvToFreq = in.modEnvToFreq1;
  control1.modEnvToSync = in.modEnvToSync1;
  control1.lfoToFreq = in.lfoToFreq1;
  control1.lfoToSync = in.lfoToSync1;
  osc1.setFrequency(control1);

  OscillatorControl control2;
  control2.noteFrequency = noteFrequency;
  control2.modEnvelope = e;
  control2.lfo = in.lfo;
  control2.ratio = in.osc2Ratio;
  control2.sync = in.osc2Sync;
  control2.syncType = syncTypeFromIndex(in.osc2SyncType);
  control2.ptrOrder = in.osc2PTROrder;
  control2.modEnvToFreq = in.modEnvToFreq2;
  control2.modEnvToSync = in.modEnvToSync2;
  control2.lfoToFreq = in.lfoToFreq2;
  control2.lfoToSync = in.lfoToSync2;
  osc2.setFrequency(control2);

  // Both FM routes use the previous sample's outputs.
  const float o1 = osc1.process(0.0f, (in.fmOsc1ToSync1 * osc1Last + in.fmOsc2ToSync1 * osc2Last) * fmScale);
  const float o2 = osc2.process((in.fmOsc1ToFreq2 * osc1Last) * fmScale, 0.0f);
  // Stored after both oscillators have run; earlier, osc2 would be modulated by osc1's new sample.
  osc1Last = o1;
  osc2Last = o2;

  const float g = gainEnvelope.process();
  // The finishing sample is still computed and returned.
  if (gainEnvelope.stage() == GainEnvelope::Stage::finished) state = State::free;

  const float c = in.gainEnvCurve;
  // Blends the envelope with its tanh curve: c = 0 leaves g as it is, while g = 0.5 with c = 1
  // gives tanh(1.5), about 0.905.
  gain = ((std::tanh(3.0f * c * g) - g) * c + g) * velocity;

  const float mix = o2 * in.osc2Gain + o1 * in.osc1Gain;
  // Under bypass the filter envelope doesn't advance; the flag changes only in noteOn, which also
  // sets that envelope up again.
  if (filterBypass) return mix * gain;

  FilterControl control;
  control.envelope = filterEnvelope.process();
  control.note01 = note01;
  control.cutoff = in.cutoff;
  control.resonance = in.resonance;
  control.feedback = in.feedback;
  control.saturation = in.saturation;
  control.cutoffAmount = in.cutoffAmount;
  control.resonanceAmount = in.resonanceAmount;
  control.keyToCutoff = in.keyToCutoff;
  control.keyToFeedback = in.keyToFeedback;
  // Must precede filter.process: the filter's noteOn invalidates the coefficients and setControl
  // computes them.
  filter.setControl(control);
  // Gain comes after the filter, so velocity and envelope don't change how hard its shaper is
  // driven.
  return filter.process(mix) * gain;
}

} // namespace Synth
} // namespace Steinberg
