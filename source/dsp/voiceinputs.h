// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace Steinberg {
namespace Synth {

// The values every voice reads for the current sample, in plain units.
// Written by the engine only.
struct VoiceInputs {
  float osc1Gain = 0;  // 0..1
  float osc1Ratio = 0; // pitch ratio from semitones and cents
  float osc1Sync = 0;  // sync amount, 0.01..16
  int32_t osc1SyncType = 0;
  int32_t osc1PTROrder = 0;
  float osc2Gain = 0; // -1..1, negative when inverted
  float osc2Ratio = 0;
  float osc2Sync = 0;
  int32_t osc2SyncType = 0;
  int32_t osc2PTROrder = 0;
  float fmOsc1ToSync1 = 0; // FM depths, 0..1
  float fmOsc1ToFreq2 = 0;
  float fmOsc2ToSync1 = 0;
  float gainEnvCurve = 0;    // 0..1
  float cutoff = 0;          // Hz, 20..20000
  float resonance = 0;       // 0.001..1
  float feedback = 0;        // 0..1
  float saturation = 0;      // drive, 0.01..8
  float cutoffAmount = 0;    // -1..1
  float resonanceAmount = 0; // 0..1
  float keyToCutoff = 0;     // -1..1
  float keyToFeedback = 0;   // -1..1
  float modEnvToFreq1 = 0;   // modulation depths, 0..16
  float modEnvToSync1 = 0;
  float modEnvToFreq2 = 0;
  float modEnvToSync2 = 0;
  float lfo = 0;        // LFO after the noise mix, -1..1
  float lfoToFreq1 = 0; // 0..16
  float lfoToSync1 = 0;
  float lfoToFreq2 = 0;
  float lfoToSync2 = 0;
  float pitchBend = 1; // factor on every note frequency, 1 at the centre
};

} // namespace Synth
} // namespace Steinberg
