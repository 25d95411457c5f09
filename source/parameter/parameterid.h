// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace Steinberg {
namespace Synth {

// Fixed parameter identifiers. Hosts store these in projects and automation,
// so an id never changes meaning once released.
enum class ParameterID : int32_t {
  bypass = 0,
  osc1Gain = 1,
  osc1Semi = 2,
  osc1Cent = 3,
  osc1Sync = 4,
  osc1SyncType = 5,
  osc1PTROrder = 6,
  osc1Phase = 7,
  osc1PhaseLock = 8,
  osc2Gain = 9,
  osc2Semi = 10,
  osc2Cent = 11,
  osc2Sync = 12,
  osc2SyncType = 13,
  osc2PTROrder = 14,
  osc2Invert = 15,
  osc2Phase = 16,
  osc2PhaseLock = 17,
  fmOsc1ToSync1 = 18,
  fmOsc1ToFreq2 = 19,
  fmOsc2ToSync1 = 20,
  gain = 21,
  gainAttack = 22,
  gainDecay = 23,
  gainSustain = 24,
  gainRelease = 25,
  gainEnvCurve = 26,
  cutoff = 27,
  resonance = 28,
  feedback = 29,
  saturation = 30,
  dirtyBuffer = 31,
  filterType = 32,
  filterShaper = 33,
  filterEnvAttack = 34,
  filterEnvDecay = 35,
  filterEnvSustain = 36,
  filterEnvRelease = 37,
  cutoffAmount = 38,
  resonanceAmount = 39,
  keyToCutoff = 40,
  keyToFeedback = 41,
  modEnvAttack = 42,
  modEnvCurve = 43,
  modEnvToFreq1 = 44,
  modEnvToSync1 = 45,
  modEnvToFreq2 = 46,
  modEnvToSync2 = 47,
  lfoFrequency = 48,
  modNoise = 49,
  lfoToFreq1 = 50,
  lfoToSync1 = 51,
  lfoToFreq2 = 52,
  lfoToSync2 = 53,
  // Played from MIDI controllers; not part of the state stream.
  volume = 54,
  expression = 55,
  pitchBend = 56,
  sustain = 57,
};

constexpr int32_t parameterCount = 58;

// The parameters the state stream holds: ids 0 to 53, the sound itself.
constexpr int32_t storedParameterCount = 54;

constexpr int32_t idNumber(ParameterID id) { return static_cast<int32_t>(id); }

} // namespace Synth
} // namespace Steinberg
