// SPDX-License-Identifier: GPL-3.0-or-later
// Rendering cost of the engine as the plug-in runs it (voices in SIMD lanes,
// flush-to-zero) against the scalar
// reference engine in the same run, at
// 48 kHz in blocks of 512: nanoseconds per voice-sample (one voice
// rendering one sample) and their ratio, for sustained voices fresh and
// after a long hold, and the worst 64-sample block of a chord that steals
// every voice against a plain block.

#include "benchmarkpatches.h"
#include "dsp/denormalmode.h"
#include "dsp/synthengine.h"
#include "stealburst.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

using namespace Steinberg::Synth;
using namespace Steinberg::Synth::benchmarkpatches;

namespace {

constexpr double sampleRate = 48000.0;
constexpr size_t blockSize = 512;
using Patch = void (*)(ParameterBlock&);

// An engine with `voices` notes held loud (long decay, full sustain), the
// parameters' glides done, and `hold` seconds rendered since the notes
// started.
struct HeldChord {
  HeldChord(VoiceEngine kind, Patch patch, int voices, double hold) : engine(kind)
  {
    const FlushDenormals denormals;
    engine.setup(sampleRate);
    patch(engine.parameters);
    engine.parameters.gainDecay = 1.0;
    engine.parameters.gainSustain = 1.0;
    engine.prepareBlock(120.0);
    for (int i = 0; i < voices; ++i) engine.noteOn(i, static_cast<int16_t>(36 + i), 0.0f, 0.8f);
    for (double t = 0.0; t < std::max(hold, 0.2); t += blockSize / sampleRate) block();
  }

  void block()
  {
    engine.prepareBlock(120.0);
    engine.process(blockSize, left.data(), right.data());
  }

  SynthEngine engine;
  std::vector<float> left = std::vector<float>(blockSize);
  std::vector<float> right = std::vector<float>(blockSize);
};

// Nanoseconds per voice-sample of a few blocks of a held chord.
double nanosecondsPerVoiceSample(HeldChord& chord, int voices, int blocks)
{
  const FlushDenormals denormals;
  const auto start = std::chrono::steady_clock::now();
  for (int b = 0; b < blocks; ++b) chord.block();
  const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
  return took.count() / (double(blocks) * blockSize * voices);
}

void sustainedVoicesIn(benchmark::State& state, VoiceEngine kind, Patch patch, int voices, double hold)
{
  HeldChord lanes(kind, patch, voices, hold);
  HeldChord scalar(VoiceEngine::scalar, patch, voices, hold);
  double scalarTime = 0.0;
  double lanesTime = 0.0;
  int rounds = 0;
  for (auto _ : state) {
    // Both in turn, so that the machine's load falls on both alike.
    scalarTime += nanosecondsPerVoiceSample(scalar, voices, 4);
    lanesTime += nanosecondsPerVoiceSample(lanes, voices, 4);
    ++rounds;
    benchmark::DoNotOptimize(lanes.left.data());
    benchmark::ClobberMemory();
  }
  state.counters["lanes_ns_per_voice_sample"] = lanesTime / rounds;
  state.counters["scalar_ns_per_voice_sample"] = scalarTime / rounds;
  state.counters["ratio_to_scalar"] = lanesTime / scalarTime;
}

void sustainedVoices(benchmark::State& state, Patch patch, int voices, double hold)
{
  sustainedVoicesIn(state, VoiceEngine::lanes, patch, voices, hold);
}

// The same held chord, fresh and after `hold` seconds: the late hold must
// cost what a fresh note costs.
void heldAgainstFresh(benchmark::State& state, Patch patch, double hold)
{
  HeldChord fresh(VoiceEngine::lanes, patch, 32, 0.2);
  HeldChord held(VoiceEngine::lanes, patch, 32, hold);
  HeldChord scalarHeld(VoiceEngine::scalar, patch, 32, hold);
  double freshTime = 0.0, heldTime = 0.0, scalarTime = 0.0;
  int rounds = 0;
  for (auto _ : state) {
    freshTime += nanosecondsPerVoiceSample(fresh, 32, 4);
    heldTime += nanosecondsPerVoiceSample(held, 32, 4);
    scalarTime += nanosecondsPerVoiceSample(scalarHeld, 32, 4);
    ++rounds;
    benchmark::ClobberMemory();
  }
  state.counters["lanes_ns_per_voice_sample"] = heldTime / rounds;
  state.counters["scalar_ns_per_voice_sample"] = scalarTime / rounds;
  state.counters["ratio_to_scalar"] = heldTime / scalarTime;
  state.counters["held_to_fresh"] = heldTime / freshTime;
}

void stealingBurst(benchmark::State& state)
{
  double lanes = 0.0, scalar = 0.0;
  int rounds = 0;
  for (auto _ : state) {
    // The worst 64-sample block of a 32-note steal against a plain block.
    lanes += timeStealBurst(VoiceEngine::lanes).worstToPlain();
    scalar += timeStealBurst(VoiceEngine::scalar).worstToPlain();
    ++rounds;
  }
  state.counters["lanes_worst_to_plain"] = lanes / rounds;
  state.counters["scalar_worst_to_plain"] = scalar / rounds;
}

} // namespace

BENCHMARK_CAPTURE(sustainedVoices, default_patch_32_voices, defaultPatch, 32, 0.2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(sustainedVoices, heavy_patch_32_voices, heavyPatch, 32, 0.2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(sustainedVoices, default_patch_8_voices, defaultPatch, 8, 0.2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(sustainedVoices, silent_oscillators_32_voices, silentPatch, 32, 0.2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(heldAgainstFresh, default_patch_held_60_s, defaultPatch, 60.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(heldAgainstFresh, heavy_patch_held_60_s, heavyPatch, 60.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(heldAgainstFresh, silent_oscillators_held_60_s, silentPatch, 60.0)->Unit(benchmark::kMillisecond);
BENCHMARK(stealingBurst)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
