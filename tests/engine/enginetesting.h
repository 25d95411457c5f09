// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "dsp/synthengine.h"

#include <cmath>
#include <vector>

namespace Steinberg {
namespace Synth {
namespace enginetest {

// Renders blocks the way the processor drives the engine: prepareBlock, then
// process.
struct EngineRig {
  explicit EngineRig(double sampleRate = 44100.0) { engine.setup(sampleRate); }

  std::vector<float> render(size_t samples, size_t block = 512)
  {
    std::vector<float> out;
    out.reserve(samples);
    std::vector<float> left(block), right(block);
    while (out.size() < samples) {
      const size_t n = std::min(block, samples - out.size());
      engine.prepareBlock(120.0);
      engine.process(n, left.data(), right.data());
      out.insert(out.end(), left.begin(), left.begin() + n);
    }
    return out;
  }

  SynthEngine engine;
};

// Below -100 dBFS: what the output's DC blocker leaves of ended notes, a
// ripple falling toward 0.
constexpr float silence = 1e-5f;

inline float peak(const std::vector<float>& x, size_t from = 0, size_t to = SIZE_MAX)
{
  float p = 0.0f;
  for (size_t i = from; i < std::min(to, x.size()); ++i) p = std::max(p, std::abs(x[i]));
  return p;
}

inline double rms(const std::vector<float>& x, size_t from = 0, size_t to = SIZE_MAX)
{
  double sum = 0.0;
  size_t n = 0;
  for (size_t i = from; i < std::min(to, x.size()); ++i, ++n) sum += double(x[i]) * x[i];
  return n ? std::sqrt(sum / n) : 0.0;
}

} // namespace enginetest
} // namespace Synth
} // namespace Steinberg
