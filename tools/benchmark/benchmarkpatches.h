// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The patches the benchmarks play.

#include "parameter/parameterblock.h"

namespace Steinberg {
namespace Synth {
namespace benchmarkpatches {

inline void defaultPatch(ParameterBlock&) {}

// Everything that costs: PTR order 10 on both oscillators, ratio sync,
// band-pass with the Tanh shaper, the three FM routes, LFO with noise and
// the modulation envelope at work.
inline void heavyPatch(ParameterBlock& p)
{
  p.osc1PTROrder = 10;
  p.osc2PTROrder = 10;
  p.osc1SyncType = 1;
  p.osc2SyncType = 1;
  p.osc1Sync = 0.2;
  p.osc2Sync = 0.15;
  p.filterType = 2;
  p.filterShaper = 1;
  p.fmOsc1ToSync1 = 0.4;
  p.fmOsc1ToFreq2 = 0.3;
  p.fmOsc2ToSync1 = 0.2;
  p.modEnvAttack = 0.3;
  p.modEnvToFreq1 = 0.3;
  p.modEnvToSync2 = 0.4;
  p.lfoToFreq2 = 0.2;
  p.lfoToSync1 = 0.3;
  p.modNoise = 0.3;
  p.cutoffAmount = 0.8;
  p.resonanceAmount = 0.5;
}

// Both oscillators silent: only the filter and the envelopes work.
inline void silentPatch(ParameterBlock& p)
{
  p.osc1Gain = 0.0;
  p.osc2Gain = 0.0;
}

} // namespace benchmarkpatches
} // namespace Synth
} // namespace Steinberg
