// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace Steinberg {
namespace Synth {

// The engine-wide LFO, a rectified sine (|sin| arches between 0 and 1, one
// arch per half period), cross-faded with pink noise.
class ModulationSources {
public:
  // Advances the LFO and the noise by one sample. frequency in Hz,
  // sampleRate in Hz. Without withSine the sine of the new phase is left
  // until it is asked for (by mixed or sine), as nothing may need it.
  void advance(float frequency, float sampleRate, bool withSine = true);

  // The LFO value after the noise mix (0..1 mix), limited to [-1, 1].
  float mixed(float noiseMix);

  // The phase restarts; the last sine value stays as it was.
  void resetPhase()
  {
    sine();
    lfoPhase = 0.0f;
  }

  float phase() const { return lfoPhase; } // radians, [0, pi)
  // The sine of the last phase advanced to (0 before the first), [0, 1].
  float sine()
  {
    if (!sineCurrent) {
      lfoSine = std::sin(lfoPhase);
      sineCurrent = true;
    }
    return lfoSine;
  }
  float noise() const { return noiseValue; } // scaled pink noise, [-1/16, 1/16]
  float white() const { return whiteValue; } // last white noise value, [-1, 1)

private:
  float lfoPhase = 0.0f;
  // The phase step of the last frequency and rate, which mostly hold: the
  // quotient is the same double again.
  double phaseStep = 0.0;
  float stepFrequency = std::numeric_limits<float>::quiet_NaN();
  float stepRate = std::numeric_limits<float>::quiet_NaN();
  float lfoSine = 0.0f;
  bool sineCurrent = true; // lfoSine is the sine of the phase advanced to
  uint32_t noiseSeed = 0;
  float b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;
  float whiteValue = 0.0f;
  float noiseValue = 0.0f;
};

} // namespace Synth
} // namespace Steinberg
