#pragma once

#include <cstdint>

namespace Steinberg {
namespace Synth {

enum SyncType : int32_t { syncOff, syncRatio, syncFixedMaster, syncFixedSlave };

// Item index of the sine waveform; 0..10 are the PTR orders of the saw.
constexpr int32_t sineWaveform = 11;

// What the frequency step of one oscillator reads, in plain units.
struct OscillatorControl {
  float noteFrequency; // Hz
  float modEnvelope;   // modulation envelope value e
  float lfo;           // LFO value after the noise mix
  float ratio;         // pitch ratio
  float sync;          // sync amount, 0.01..16
  int32_t syncType;
  int32_t ptrOrder;
  float modEnvToFreq;
  float modEnvToSync;
  float lfoToFreq;
  float lfoToSync;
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
