#pragma once

#include "biquad.h"

#include <array>
#include <cstdint>

namespace Steinberg {
namespace Synth {

enum ShaperType : int32_t { shaperHardClip, shaperTanh, shaperA, shaperB };

// Eight-pole filter: input minus fed-back output, driven into a waveshaper,
// then four identical second-order sections in series. All four sections
// share the first one's coefficients and differ only in their memories.
class VoiceFilter {
public:
  explicit VoiceFilter(float sampleRate)
    : maxCutoff(highestCutoff(sampleRate))
    , stages{Biquad(sampleRate), Biquad(sampleRate), Biquad(sampleRate), Biquad(sampleRate)}
  {
  }

  // 20 kHz, or just below the Nyquist frequency where that is lower: a
  // section tuned at or above Nyquist has poles outside the unit circle and
  // blows up. Rates from 40.9 kHz up keep the full 20 kHz.
  static float highestCutoff(float sampleRate)
  {
    const float belowNyquist = 0.49f * sampleRate;
    return belowNyquist < 20000.0f ? belowNyquist : 20000.0f;
  }

  // Note start. type and shaperIndex are the stored parameter indices; values
  // outside the known items fall back to low-pass and hard clipping.
  void noteOn(int32_t type, int32_t shaperIndex, bool clearMemory);

  // Per-sample control. fe: filter envelope 0..1; note01: note number / 127;
  // the rest are the smoothed parameter values in their plain units.
  void setControl(float fe, float note01, float cutoffHz, float resonance,
    float feedbackAmount, float saturationAmount, float cutoffAmount,
    float resonanceAmount, float keyToCutoff, float keyToFeedback);

  float process(float input);

  static float shape(int32_t shaperIndex, float x);

  const Biquad& stage(size_t index) const { return stages[index]; }
  float feedbackAmount() const { return feedback; }

private:
  float maxCutoff; // Hz
  float feedback = 0.0f;
  float saturation = 1.0f;
  int32_t shaper = shaperA;
  float lastOutput = 0.0f;
  std::array<Biquad, 4> stages;
  bool coefficientsValid = false; // the stages hold the coefficients of cutoff, q and type
};

} // namespace Synth
} // namespace Steinberg
