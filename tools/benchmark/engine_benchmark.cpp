// Rendering cost of the engine with 32 sustained voices at 48 kHz in blocks
// of 512 samples: nanoseconds per output sample and the real-time factor
// (seconds of sound rendered per second of computing).

#include "dsp/synthengine.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace Steinberg::Synth;

namespace {

constexpr double sampleRate = 48000.0;
constexpr size_t blockSize = 512;

void defaultPatch(ParameterBlock&) {}

// Everything that costs: PTR order 10 on both oscillators, ratio sync,
// band-pass, the three FM routes, LFO and modulation envelope at work.
void heavyPatch(ParameterBlock& p)
{
  p.osc1PTROrder = 10;
  p.osc2PTROrder = 10;
  p.osc1SyncType = 1;
  p.osc2SyncType = 1;
  p.osc1Sync = 0.2;
  p.osc2Sync = 0.15;
  p.filterType = 2;
  p.filterShaper = 1;
  p.fmOsc1ToSync1 = 0.4;
  p.fmOsc1ToFreq2 = 0.3;
  p.fmOsc2ToSync1 = 0.2;
  p.modEnvAttack = 0.3;
  p.modEnvToFreq1 = 0.3;
  p.modEnvToSync2 = 0.4;
  p.lfoToFreq2 = 0.2;
  p.lfoToSync1 = 0.3;
  p.modNoise = 0.3;
  p.cutoffAmount = 0.8;
  p.resonanceAmount = 0.5;
}

void renderVoices(benchmark::State& state, void (*patch)(ParameterBlock&))
{
  SynthEngine engine;
  engine.setup(sampleRate);
  patch(engine.parameters);
  engine.parameters.gainDecay = 1.0; // hold every note loud
  engine.prepareBlock(120.0);
  for (int i = 0; i < 32; ++i) engine.noteOn(i, static_cast<int16_t>(36 + i), 0.0f, 0.8f);

  std::vector<float> left(blockSize), right(blockSize);
  for (int warm = 0; warm < 20; ++warm) {
    engine.prepareBlock(120.0);
    engine.process(blockSize, left.data(), right.data());
  }

  for (auto _ : state) {
    engine.prepareBlock(120.0);
    engine.process(blockSize, left.data(), right.data());
    benchmark::DoNotOptimize(left.data());
    benchmark::ClobberMemory();
  }

  const double samples = double(state.iterations()) * blockSize;
  // Computing time per output sample (shown with its SI prefix, e.g. "2.1us"),
  // and seconds of sound per second of computing.
  state.counters["time_per_sample"] = benchmark::Counter(samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["realtime_factor"] = benchmark::Counter(samples / sampleRate, benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK_CAPTURE(renderVoices, default_patch_32_voices, defaultPatch)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(renderVoices, heavy_patch_32_voices, heavyPatch)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
