// SPDX-License-Identifier: GPL-3.0-or-later
#include "stealburst.h"

#include "denormalmodeheader.h"

#include "repetitions.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace Steinberg {
namespace Synth {

StealBurstTiming timeStealBurst(VoiceEngine kind, int rounds)
{
  constexpr size_t small = 64;
  std::vector<float> left(small), right(small);
  std::vector<double> plain, stealing;
  for (int round = 0; round < rounds; ++round) {
    SynthEngine engine(kind);
    const FlushDenormals denormals;
    engine.setup(48000.0);
    engine.parameters.gainAttack = 0.0;
    engine.parameters.gainDecay = 1.0;
    engine.parameters.gainSustain = 1.0;
    engine.prepareBlock(120.0);
    for (int i = 0; i < 32; ++i) engine.noteOn(i, static_cast<int16_t>(36 + i), 0.0f, 0.8f);
    // A negative firstNewNote adds no notes; otherwise the 32 noteOn calls fall inside the timed
    // span, so the cost of stealing counts as well as the rendering.
    auto timedBlock = [&](int firstNewNote) {
      const auto start = std::chrono::steady_clock::now();
      engine.prepareBlock(120.0);
      if (firstNewNote >= 0)
        for (int i = 0; i < 32; ++i) engine.noteOn(firstNewNote + i, static_cast<int16_t>(40 + i), 0.0f, 0.9f);
      engine.process(small, left.data(), right.data());
      const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
      return took.count();
    };
    // 200 blocks are 12800 samples, about 267 ms, rendered with their times thrown away.
    for (int b = 0; b < 200; ++b) timedBlock(-1);
    for (int b = 0; b < 8; ++b) plain.push_back(timedBlock(-1));
    // The tails (240 samples) end within the steal's block and the three
    // after it; two blocks more show any cost that comes after them.
    double worst = timedBlock(1000);
    for (int b = 0; b < 5; ++b) worst = std::max(worst, timedBlock(-1));
    stealing.push_back(worst);
  }
  return {median(plain), median(stealing)};
}

} // namespace Synth
} // namespace Steinberg
