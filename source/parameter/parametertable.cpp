/*
 * Holds the rows that tie a parameter id to its name and, where it has one, to the scale for its
 * value. A scale is given as a pointer to a member of Scales, so a row picks a scale without
 * building or owning one, and related parameters can share it: the semitone rows of both
 * oscillators point at Scales::semi. An empty last entry names no scale, as for the switches, the
 * indices and some continuous values such as the oscillator phases.
 */
#include "parametertable.h"

namespace Steinberg {
namespace Synth {

using Ondrel::Scales;
using ID = ParameterID;

// Returns a reference to one shared constant array, so a pointer to a row stays valid after the
// call. A row's position is not its id: positions 15, 16 and 17 hold osc2Phase, osc2PhaseLock and
// osc2Invert, whose ids are 16, 17 and 15. Code that has an id must compare ids instead of
// indexing with it.
const std::array<ParameterRow, parameterCount>& parameterTable()
{
  // As a local static, the array is ready even when the first call comes from another file's
  // static initialiser, and concurrent first calls still initialise it once. The outer braces
  // belong to std::array, the inner ones to the plain array inside it.
  static const std::array<ParameterRow, parameterCount> rows {{
    {ID::bypass, u"Bypass", nullptr, {}},
    {ID::osc1Gain, u"Osc1Gain", nullptr, &Scales::oscGain},
    {ID::osc1Semi, u"Osc1Semi", nullptr, &Scales::semi},
    {ID::osc1Cent, u"Osc1Cent", nullptr, &Scales::cent},
    {ID::osc1Sync, u"Osc1Sync", nullptr, &Scales::sync},
    {ID::osc1SyncType, u"Osc1SyncType", nullptr, {}},
    {ID::osc1PTROrder, u"Osc1PTROrder", nullptr, {}},
    {ID::osc1Phase, u"Osc1Phase", nullptr, {}},
    {ID::osc1PhaseLock, u"Osc1PhaseLock", nullptr, {}},
    {ID::osc2Gain, u"Osc2Gain", nullptr, &Scales::oscGain},
    {ID::osc2Semi, u"Osc2Semi", nullptr, &Scales::semi},
    {ID::osc2Cent, u"Osc2Cent", nullptr, &Scales::cent},
    {ID::osc2Sync, u"Osc2Sync", nullptr, &Scales::sync},
    {ID::osc2SyncType, u"Osc2SyncType", nullptr, {}},
    {ID::osc2PTROrder, u"Osc2PTROrder", nullptr, {}},
    {ID::osc2Phase, u"Osc2Phase", nullptr, {}},
    {ID::osc2PhaseLock, u"Osc2PhaseLock", nullptr, {}},
    {ID::osc2Invert, u"Osc2Invert", nullptr, {}},
    {ID::fmOsc1ToSync1, u"FM Osc1 to Sync1", nullptr, &Scales::fmToSync},
    {ID::fmOsc1ToFreq2, u"FM Osc1 to Freq2", nullptr, &Scales::fmToFreq},
    {ID::fmOsc2ToSync1, u"FM Osc2 to Sync1", nullptr, &Scales::fmToSync},
    {ID::gain, u"Gain", nullptr, &Scales::gain},
    {ID::gainAttack, u"GainAttack", nullptr, &Scales::envelopeA},
    {ID::gainDecay, u"GainDecay", nullptr, &Scales::envelopeD},
    {ID::gainSustain, u"GainSustain", nullptr, &Scales::envelopeS},
    {ID::gainRelease, u"GainRelease", nullptr, &Scales::envelopeR},
    {ID::gainEnvCurve, u"GainEnvCurve", nullptr, {}},
    {ID::cutoff, u"Cutoff", nullptr, &Scales::cutoff},
    {ID::resonance, u"Resonance", nullptr, &Scales::resonance},
    {ID::feedback, u"Feedback", nullptr, &Scales::feedback},
    {ID::saturation, u"Saturation", nullptr, &Scales::saturation},
    {ID::dirtyBuffer, u"DirtyBuffer", nullptr, {}},
    {ID::filterType, u"FilterType", nullptr, {}},
    {ID::filterShaper, u"FilterShaper", nullptr, {}},
    {ID::filterEnvAttack, u"FilterEnvAttack", nullptr, &Scales::envelopeA},
    {ID::filterEnvDecay, u"FilterEnvDecay", nullptr, &Scales::envelopeD},
    {ID::filterEnvSustain, u"FilterEnvSustain", nullptr, &Scales::envelopeS},
    {ID::filterEnvRelease, u"FilterEnvRelease", nullptr, &Scales::envelopeR},
    {ID::cutoffAmount, u"CutoffAmount", nullptr, &Scales::cutoffAmount},
    {ID::resonanceAmount, u"ResonanceAmount", nullptr, {}},
    {ID::keyToCutoff, u"Key to Cutoff", nullptr, &Scales::keyAmount},
    {ID::keyToFeedback, u"Key to Feedback", nullptr, &Scales::keyAmount},
    {ID::modEnvAttack, u"ModEnvAttack", nullptr, &Scales::modEnvAttack},
    {ID::modEnvCurve, u"ModEnvCurve", nullptr, &Scales::modEnvCurve},
    {ID::modEnvToFreq1, u"ModEnv to Freq1", nullptr, &Scales::modToFreq},
    {ID::modEnvToSync1, u"ModEnv to Sync1", nullptr, &Scales::modToSync},
    {ID::modEnvToFreq2, u"ModEnv to Freq2", nullptr, &Scales::modToFreq},
    {ID::modEnvToSync2, u"ModEnv to Sync2", nullptr, &Scales::modToSync},
    {ID::lfoFrequency, u"LFO Frequency", nullptr, &Scales::lfoFrequency},
    {ID::modNoise, u"ModNoise", u"LFO/Noise Mix", {}},
    {ID::lfoToFreq1, u"LFO to Freq1", nullptr, &Scales::modToFreq},
    {ID::lfoToSync1, u"LFO to Sync1", nullptr, &Scales::modToSync},
    {ID::lfoToFreq2, u"LFO to Freq2", nullptr, &Scales::modToFreq},
    {ID::lfoToSync2, u"LFO to Sync2", nullptr, &Scales::modToSync},
  }};
  return rows;
}

} // namespace Synth
} // namespace Steinberg
