#pragma once

#include "parameterid.h"

#include <cstdint>

namespace Steinberg {
class IBStream;

namespace Synth {

// The 54 parameter values of one instance, in the form the engine reads them:
// switches as bool, stepped parameters as their item index, everything else
// as the normalized value in [0, 1] (plain units are computed only by the
// scales). The member order is the order of the state stream and of the
// controller's registration: osc2Phase and osc2PhaseLock come before
// osc2Invert.
struct ParameterBlock {
  bool bypass = false;
  double osc1Gain = 1.0;
  double osc1Semi = 0.5;
  double osc1Cent = 0.5;
  double osc1Sync = 0.0625;
  int32_t osc1SyncType = 0;
  int32_t osc1PTROrder = 7;
  double osc1Phase = 0.0;
  bool osc1PhaseLock = false;
  double osc2Gain = 1.0;
  double osc2Semi = 0.5;
  double osc2Cent = 0.5;
  double osc2Sync = 0.0625;
  int32_t osc2SyncType = 0;
  int32_t osc2PTROrder = 7;
  double osc2Phase = 0.0;
  bool osc2PhaseLock = false;
  bool osc2Invert = false;
  double fmOsc1ToSync1 = 0.0;
  double fmOsc1ToFreq2 = 0.0;
  double fmOsc2ToSync1 = 0.0;
  double gain = 0.5;
  double gainAttack = 0.05;
  double gainDecay = 0.5;
  double gainSustain = 0.5;
  double gainRelease = 0.1;
  double gainEnvCurve = 0.0;
  double cutoff = 1.0;
  double resonance = 0.5;
  double feedback = 0.0;
  double saturation = 0.3;
  bool dirtyBuffer = false;
  int32_t filterType = 0;
  int32_t filterShaper = 0;
  double filterEnvAttack = 0.0;
  double filterEnvDecay = 0.5;
  double filterEnvSustain = 0.0;
  double filterEnvRelease = 0.5;
  double cutoffAmount = 0.5;
  double resonanceAmount = 0.0;
  double keyToCutoff = 0.5;
  double keyToFeedback = 0.5;
  double modEnvAttack = 0.0;
  double modEnvCurve = 0.5;
  double modEnvToFreq1 = 0.0;
  double modEnvToSync1 = 0.0;
  double modEnvToFreq2 = 0.0;
  double modEnvToSync2 = 0.0;
  double lfoFrequency = 0.5;
  double modNoise = 0.01;
  double lfoToFreq1 = 0.0;
  double lfoToSync1 = 0.0;
  double lfoToFreq2 = 0.0;
  double lfoToSync2 = 0.0;

  // The state stream: 378 bytes, little-endian, the fields in member order.
  // Defined with the plug-in (it needs the SDK's stream classes); a short
  // stream zeroes the field it ran out in and leaves the later ones alone.
  bool writeState(IBStream* stream) const;
  bool readState(IBStream* stream);
};

// Calls visit(id, field) for every field, in member (stream) order. The
// field is a bool&, int32_t& or double& (const for a const block).
template <typename Block, typename Visitor>
void forEachField(Block& b, Visitor&& visit)
{
  visit(ParameterID::bypass, b.bypass);
  visit(ParameterID::osc1Gain, b.osc1Gain);
  visit(ParameterID::osc1Semi, b.osc1Semi);
  visit(ParameterID::osc1Cent, b.osc1Cent);
  visit(ParameterID::osc1Sync, b.osc1Sync);
  visit(ParameterID::osc1SyncType, b.osc1SyncType);
  visit(ParameterID::osc1PTROrder, b.osc1PTROrder);
  visit(ParameterID::osc1Phase, b.osc1Phase);
  visit(ParameterID::osc1PhaseLock, b.osc1PhaseLock);
  visit(ParameterID::osc2Gain, b.osc2Gain);
  visit(ParameterID::osc2Semi, b.osc2Semi);
  visit(ParameterID::osc2Cent, b.osc2Cent);
  visit(ParameterID::osc2Sync, b.osc2Sync);
  visit(ParameterID::osc2SyncType, b.osc2SyncType);
  visit(ParameterID::osc2PTROrder, b.osc2PTROrder);
  visit(ParameterID::osc2Phase, b.osc2Phase);
  visit(ParameterID::osc2PhaseLock, b.osc2PhaseLock);
  visit(ParameterID::osc2Invert, b.osc2Invert);
  visit(ParameterID::fmOsc1ToSync1, b.fmOsc1ToSync1);
  visit(ParameterID::fmOsc1ToFreq2, b.fmOsc1ToFreq2);
  visit(ParameterID::fmOsc2ToSync1, b.fmOsc2ToSync1);
  visit(ParameterID::gain, b.gain);
  visit(ParameterID::gainAttack, b.gainAttack);
  visit(ParameterID::gainDecay, b.gainDecay);
  visit(ParameterID::gainSustain, b.gainSustain);
  visit(ParameterID::gainRelease, b.gainRelease);
  visit(ParameterID::gainEnvCurve, b.gainEnvCurve);
  visit(ParameterID::cutoff, b.cutoff);
  visit(ParameterID::resonance, b.resonance);
  visit(ParameterID::feedback, b.feedback);
  visit(ParameterID::saturation, b.saturation);
  visit(ParameterID::dirtyBuffer, b.dirtyBuffer);
  visit(ParameterID::filterType, b.filterType);
  visit(ParameterID::filterShaper, b.filterShaper);
  visit(ParameterID::filterEnvAttack, b.filterEnvAttack);
  visit(ParameterID::filterEnvDecay, b.filterEnvDecay);
  visit(ParameterID::filterEnvSustain, b.filterEnvSustain);
  visit(ParameterID::filterEnvRelease, b.filterEnvRelease);
  visit(ParameterID::cutoffAmount, b.cutoffAmount);
  visit(ParameterID::resonanceAmount, b.resonanceAmount);
  visit(ParameterID::keyToCutoff, b.keyToCutoff);
  visit(ParameterID::keyToFeedback, b.keyToFeedback);
  visit(ParameterID::modEnvAttack, b.modEnvAttack);
  visit(ParameterID::modEnvCurve, b.modEnvCurve);
  visit(ParameterID::modEnvToFreq1, b.modEnvToFreq1);
  visit(ParameterID::modEnvToSync1, b.modEnvToSync1);
  visit(ParameterID::modEnvToFreq2, b.modEnvToFreq2);
  visit(ParameterID::modEnvToSync2, b.modEnvToSync2);
  visit(ParameterID::lfoFrequency, b.lfoFrequency);
  visit(ParameterID::modNoise, b.modNoise);
  visit(ParameterID::lfoToFreq1, b.lfoToFreq1);
  visit(ParameterID::lfoToSync1, b.lfoToSync1);
  visit(ParameterID::lfoToFreq2, b.lfoToFreq2);
  visit(ParameterID::lfoToSync2, b.lfoToSync2);
}

} // namespace Synth
} // namespace Steinberg
