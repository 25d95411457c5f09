// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace Steinberg {
namespace Synth {

// How the master phase that resets the slave is tuned, in the order of the
// stored index.
enum class SyncType : int32_t { off, ratio, fixedMaster, fixedSlave };

// A stored sync type index; one outside 0..3 is off.
constexpr SyncType syncTypeFromIndex(int32_t index)
{
  return index >= 0 && index <= 3 ? static_cast<SyncType>(index) : SyncType::off;
}

// Item index of the sine waveform; 0..10 are the PTR orders of the saw.
constexpr int32_t sineWaveform = 11;

// What the frequency step of one oscillator reads, in plain units.
struct OscillatorControl {
  float noteFrequency = 0.0f; // Hz
  float modEnvelope = 0.0f;   // modulation envelope value e
  float lfo = 0.0f;           // LFO value after the noise mix, -1..1
  float ratio = 1.0f;         // pitch ratio
  float sync = 1.0f;          // sync amount, 0.01..16
  SyncType syncType = SyncType::off;
  int32_t ptrOrder = 7;      // waveform index: PTR order 0..10, 11 the sine
  float modEnvToFreq = 0.0f; // modulation depths, 0..16
  float modEnvToSync = 0.0f;
  float lfoToFreq = 0.0f;
  float lfoToSync = 0.0f;
};

// Sawtooth (the slave) hard-synced to a master phase, its discontinuities
// smoothed by polynomial transition regions of order 0..10; waveform 11 is
// a sine.
class SyncSawOscillator {
public:
  explicit SyncSawOscillator(float sampleRate) : sampleRate(sampleRate) {}

  // Sets the order and both phase increments for this sample.
  void setFrequency(const OscillatorControl& control);

  // Advances one sample. phaseFm is added to the slave increment, syncFm to
  // the master increment. Returns the new output.
  float process(float phaseFm, float syncFm);

  // The waveform at the current phase, increment and height.
  float waveform() const;

  // Phase lock at note-on: slave phase from a normalized value (1 gives 0).
  void lockPhase(float normalizedPhase);

  int32_t order = 7;
  float sampleRate;
  float phase = 0.0f;       // slave phase, [0, 1)
  float tick = 0.0f;        // slave increment per sample
  float height = 1.0f;      // size of the last discontinuity, 1 = full ramp
  float masterPhase = 0.0f; // [0, 1)
  float masterTick = 0.0f;  // 0 means no master
  float output = 0.0f;
};

} // namespace Synth
} // namespace Steinberg
