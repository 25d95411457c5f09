// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "biquad.h"

#include <array>
#include <cstdint>

namespace Steinberg {
namespace Synth {

// The input shaper's curves in the order of their stored index.
enum class ShaperType : int32_t { hardClip, tanh, shaperA, shaperB };

// A stored shaper index; one outside 0..3 clips hard.
constexpr ShaperType shaperFromIndex(int32_t index)
{
  return index >= 0 && index <= 3 ? static_cast<ShaperType>(index) : ShaperType::hardClip;
}

// What the filter follows, sample by sample, in plain units.
struct FilterControl {
  float envelope = 0.0f;        // filter envelope, 0..1
  float note01 = 0.0f;          // MIDI note number / 127
  float cutoff = 0.0f;          // Hz
  float resonance = 0.0f;       // 0.001..1
  float feedback = 0.0f;        // 0..1
  float saturation = 0.0f;      // drive, 0.01..8
  float cutoffAmount = 0.0f;    // envelope to cutoff, -1..1
  float resonanceAmount = 0.0f; // envelope to resonance, 0..1
  float keyToCutoff = 0.0f;     // -1..1
  float keyToFeedback = 0.0f;   // -1..1
};

// Eight-pole filter: input minus fed-back output, driven into a waveshaper,
// then four identical second-order sections in series. All four sections
// share the first one's coefficients and differ only in their memories.
class VoiceFilter {
public:
  explicit VoiceFilter(float sampleRate)
    : maxCutoff(highestCutoff(sampleRate))
    , stages {Biquad(sampleRate), Biquad(sampleRate), Biquad(sampleRate), Biquad(sampleRate)}
  {}

  // 20 kHz, or just below the Nyquist frequency where that is lower: a
  // section tuned at or above Nyquist has poles outside the unit circle and
  // blows up. Rates from 40.9 kHz up keep the full 20 kHz.
  static float highestCutoff(float sampleRate)
  {
    const float belowNyquist = 0.49f * sampleRate;
    return belowNyquist < 20000.0f ? belowNyquist : 20000.0f;
  }

  // Note start. A bypassed filter's sections run low-pass; the voice does
  // not use them.
  void noteOn(FilterType type, ShaperType shaperType, bool clearMemory);

  // Per-sample control.
  void setControl(const FilterControl& control);

  float process(float input);

  static float shape(ShaperType shaperType, float x);

  const Biquad& stage(size_t index) const { return stages[index]; }
  float feedbackAmount() const { return feedback; }

private:
  float maxCutoff; // Hz
  float feedback = 0.0f;
  float saturation = 1.0f;
  ShaperType shaper = ShaperType::shaperA;
  float lastOutput = 0.0f;
  std::array<Biquad, 4> stages;
  bool coefficientsValid = false; // the stages hold the coefficients of cutoff, q and type
};

} // namespace Synth
} // namespace Steinberg
