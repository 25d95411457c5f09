// SPDX-License-Identifier: GPL-3.0-or-later
// Cost of the voices in SIMD lanes against the scalar voices, in the same
// run: nanoseconds per voice-sample (one voice rendering one sample) at
// 48 kHz in blocks of 512, with the inputs of a real engine and the default
// and heavy patches of engine_benchmark.cpp. Both run under flush-to-zero,
// as the engine does.

#include "dsp/denormalmode.h"
#include "dsp/lanes/voicebank.h"
#include "dsp/synthengine.h"
#include "dsp/voice.h"
#include "benchmarkpatches.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace Steinberg::Synth;

namespace {

constexpr double sampleRate = 48000.0;
constexpr float rate = 48000.0f;
constexpr float ramp = rate * 0.04f;
constexpr size_t blockSize = 512;

using namespace benchmarkpatches;

// scalarNoFlush: the scalar voices without flush-to-zero, the mode the
// engine rendered in before the lanes.
enum class Kind { scalar, scalarNoFlush, lanes };

// One block of inputs, recorded from an engine whose smoothers and LFO run
// as they would: every voice reads the same inputs per sample.
struct InputBlock {
  SynthEngine engine;
  std::vector<VoiceInputs> inputs = std::vector<VoiceInputs>(blockSize);
  void record(const ParameterBlock& p)
  {
    engine.parameters = p;
    engine.prepareBlock(120.0);
    for (auto& in : inputs) {
      engine.process(1, nullptr, nullptr);
      in = engine.voiceInputs();
    }
  }
};

struct Voices {
  Kind kind;
  size_t count;
  ParameterBlock p;
  std::vector<std::unique_ptr<Voice>> scalar;
  std::vector<std::unique_ptr<VoiceBank>> banks;
  std::vector<float> out = std::vector<float>(blockSize);

  Voices(Kind k, size_t n, void (*patch)(ParameterBlock&)) : kind(k), count(n)
  {
    patch(p);
    p.gainDecay = 1.0; // hold every note loud
    for (size_t i = 0; i < n; ++i) scalar.push_back(std::make_unique<Voice>(rate, ramp));
    for (size_t b = 0; b < (n + 7) / 8; ++b) banks.push_back(std::make_unique<VoiceBank>(rate, ramp));
    for (size_t i = 0; i < n; ++i) {
      const int pitch = 36 + static_cast<int>(i);
      const float note01 = pitch * (1.0f / 127.0f);
      const float frequency = 440.0f * std::pow(2.0f, (pitch - 69) * (1.0f / 12.0f));
      if (k == Kind::scalar || k == Kind::scalarNoFlush)
        scalar[i]->noteOn(int32_t(i), note01, frequency, 0.8f, p, ramp);
      else
        banks[i / 8]->noteOn(i % 8, int32_t(i), note01, frequency, 0.8f, p, ramp);
    }
  }

  void renderScalar(const InputBlock& block)
  {
    for (auto& v : scalar)
      if (v->state != Voice::State::free) v->refreshGainEnvelope(p, ramp);
    for (size_t n = 0; n < blockSize; ++n) {
      float sum = 0.0f;
      for (auto& v : scalar)
        if (v->state != Voice::State::free) sum += v->process(block.inputs[n]);
      out[n] = sum;
    }
  }

  void renderBlock(const InputBlock& block)
  {
    if (kind == Kind::scalarNoFlush) {
      renderScalar(block);
      return;
    }
    FlushDenormals mode;
    if (kind == Kind::scalar) {
      renderScalar(block);
      return;
    }
    for (auto& bank : banks)
      for (size_t lane = 0; lane < 8; ++lane)
        if (!bank->isFree(lane)) bank->refreshGainEnvelope(lane, p, ramp);
    for (size_t n = 0; n < blockSize; ++n) {
      float sum = 0.0f;
      for (auto& bank : banks) {
        float lanes[8];
        bank->process(block.inputs[n], lanes);
        for (float x : lanes) sum += x;
      }
      out[n] = sum;
    }
  }
};

// heldSeconds: how long the notes sound before the measurement.
void render(benchmark::State& state, Kind kind, size_t count, void (*patch)(ParameterBlock&), double heldSeconds)
{
  // The engine's smoothers replan from where they stand at every block, so
  // they take about 0.4 s to reach their targets: the notes start on settled
  // inputs, as they do in a running engine.
  auto block = std::make_unique<InputBlock>();
  block->engine.setup(sampleRate);
  ParameterBlock p;
  patch(p);
  p.gainDecay = 1.0;
  for (int b = 0; b < 100; ++b) block->record(p);

  Voices voices(kind, count, patch);
  const size_t warmBlocks = static_cast<size_t>(heldSeconds * sampleRate / blockSize);
  for (size_t b = 0; b < warmBlocks; ++b) voices.renderBlock(*block);
  for (auto _ : state) {
    voices.renderBlock(*block);
    benchmark::DoNotOptimize(voices.out.data());
    benchmark::ClobberMemory();
  }
  const double voiceSamples = double(state.iterations()) * blockSize * count;
  state.counters["ns_per_voice_sample"] =
      benchmark::Counter(voiceSamples * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void registerAll()
{
  struct Named {
    const char* name;
    void (*patch)(ParameterBlock&);
  };
  const Named patches[] = {{"default", defaultPatch}, {"heavy", heavyPatch}, {"silent", silentPatch}};
  const struct {
    const char* name;
    Kind kind;
  } kinds[] = {{"scalar_no_ftz", Kind::scalarNoFlush}, {"scalar", Kind::scalar}, {"lanes", Kind::lanes}};
  for (const auto& patch : patches)
    for (size_t count : {size_t(32), size_t(8)})
      for (double held : {0.2, 60.0}) {
        if (patch.patch == silentPatch && (count != 32 || held > 1.0)) continue;
        for (const auto& kind : kinds) {
          const std::string name = std::string(patch.name) + "/" + std::to_string(count) + "_voices/"
                                   + (held > 1.0 ? "held_60s/" : "fresh/") + kind.name;
          benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& s) {
            render(s, kind.kind, count, patch.patch, held);
          })->Unit(benchmark::kMicrosecond);
        }
      }
}

} // namespace

int main(int argc, char** argv)
{
  registerAll();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
