// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace Steinberg {
namespace Synth {

// The parameter values of one instance, in the form the engine reads them:
// switches as bool, stepped parameters as their item index, everything else
// as the normalized value in [0, 1] (plain units are computed only by the
// scales). The member initialisers are the defaults. The member order is the
// order of the state stream and of the controller's registration: osc2Phase
// and osc2PhaseLock come before osc2Invert. Each member has its row in
// parametertable.h, which checks all this at compile time.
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

  // What the player does with MIDI controllers rather than the sound: not in
  // the state stream, and kept across activations and state loads.
  double volume = 1.0;      // output times volume squared
  double expression = 1.0;  // output times expression squared
  double pitchBend = 0.5;   // +-2 semitones, 0.5 the centre
  int32_t sustainPedal = 0; // 1 while the pedal is down
};

} // namespace Synth
} // namespace Steinberg
