#pragma once

#include <cstdint>

namespace Steinberg {
namespace Synth {

// The engine-wide LFO, a rectified sine (|sin| arches between 0 and 1, one
// arch per half period), cross-faded with pink noise.
class ModulationSources {
public:
  // Advances the LFO and the noise by one sample. frequency in Hz,
  // sampleRate in Hz.
  void advance(float frequency, float sampleRate);

  // The LFO value after the noise mix (0..1 mix), limited to [-1, 1].
  float mixed(float noiseMix) const;

  void resetPhase() { lfoPhase = 0.0f; }

  float phase() const { return lfoPhase; }  // radians, [0, pi)
  float sine() const { return lfoSine; }    // last sine value, [0, 1]
  float noise() const { return noiseValue; } // scaled pink noise, [-1/16, 1/16]
  float white() const { return whiteValue; } // last white noise value, [-1, 1)

private:
  float lfoPhase = 0.0f;
  float lfoSine = 0.0f;
  uint32_t noiseSeed = 0;
  float b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;
  float whiteValue = 0.0f;
  float noiseValue = 0.0f;
};

} // namespace Synth
} // namespace Steinberg
