// SPDX-License-Identifier: GPL-3.0-or-later
// The lanes' sinf, cosf, sincosf and powf(2, x) against the C library's, on
// the arguments the voices give them: the oscillator's 2 pi phase over a
// cycle, filter angles up to pi, and key-tracking octaves from -4 to 4. Each
// over 4096 values on the CPU's best lane target, in order (/0: neighbours
// alike, as one voice's arguments from sample to sample) or scattered (/1:
// neighbours unrelated, as eight voices' lanes, where the library's branch
// on the quadrant is a coin toss). The counter "per8" is the time of eight
// values: one lane vector, or eight library calls.

#include "dsp/lanes/lanetargets.h"
#include "dsp/lanes/librarymath.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

using namespace Steinberg::Synth;

namespace {

constexpr size_t count = 4096;

std::vector<float> arguments(float from, float to, bool scattered)
{
  std::vector<float> x(count);
  uint32_t state = 12345u;
  for (size_t k = 0; k < count; ++k) {
    state = state * 1664525u + 1013904223u;
    const float position =
        scattered ? static_cast<float>(state >> 8) * 0x1p-24f : static_cast<float>(k) / static_cast<float>(count);
    x[k] = from + (to - from) * position;
  }
  return x;
}

const std::vector<float>& phases(bool scattered)
{
  static const std::vector<float> x[2] = {arguments(0.0f, 6.2831855f, false), arguments(0.0f, 6.2831855f, true)};
  return x[scattered];
}

const std::vector<float>& angles(bool scattered)
{
  static const std::vector<float> x[2] = {arguments(0.0f, 3.1415927f, false), arguments(0.0f, 3.1415927f, true)};
  return x[scattered];
}

const std::vector<float>& octaves(bool scattered)
{
  static const std::vector<float> x[2] = {arguments(-4.0f, 4.0f, false), arguments(-4.0f, 4.0f, true)};
  return x[scattered];
}

bool fused(LaneMathForm form) { return form == LaneMathForm::fused; }

// Runs block(x, out) per iteration and reports the time per eight values.
template <class Block> void run(benchmark::State& state, const std::vector<float>& x, Block block)
{
  std::vector<float> out(count), second(count);
  for (auto _ : state) {
    block(x, out.data(), second.data());
    benchmark::DoNotOptimize(out.data());
    benchmark::DoNotOptimize(second.data());
    benchmark::ClobberMemory();
  }
  state.counters["per8"] = benchmark::Counter(static_cast<double>(state.iterations()) * count / 8.0,
                                              benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetLabel(laneTargetName());
}

void librarySin(benchmark::State& state)
{
  run(state, phases(state.range(0)), [](const std::vector<float>& x, float* out, float*) {
    for (size_t k = 0; k < count; ++k) out[k] = std::sin(x[k]);
  });
}

void laneSin(benchmark::State& state)
{
  const bool f = fused(laneSinForm());
  run(state, phases(state.range(0)),
      [f](const std::vector<float>& x, float* out, float*) { Steinberg::Synth::laneSin(x.data(), out, count, f); });
}

void libraryCos(benchmark::State& state)
{
  run(state, angles(state.range(0)), [](const std::vector<float>& x, float* out, float*) {
    for (size_t k = 0; k < count; ++k) out[k] = std::cos(x[k]);
  });
}

void laneCos(benchmark::State& state)
{
  const bool f = fused(laneCosForm());
  run(state, angles(state.range(0)),
      [f](const std::vector<float>& x, float* out, float*) { Steinberg::Synth::laneCos(x.data(), out, count, f); });
}

// The filter coefficients' sine and cosine of one angle, which the compiler
// turns into one sincosf.
void librarySinCos(benchmark::State& state)
{
  run(state, angles(state.range(0)), [](const std::vector<float>& x, float* s, float* c) {
    for (size_t k = 0; k < count; ++k) {
      const float w0 = x[k];
      s[k] = std::sin(w0);
      c[k] = std::cos(w0);
    }
  });
}

void laneSinCos(benchmark::State& state)
{
  const bool f = fused(laneSinCosForm());
  run(state, angles(state.range(0)),
      [f](const std::vector<float>& x, float* s, float* c) { Steinberg::Synth::laneSinCos(x.data(), s, c, count, f); });
}

void libraryPow2(benchmark::State& state)
{
  run(state, octaves(state.range(0)), [](const std::vector<float>& x, float* out, float*) {
    for (size_t k = 0; k < count; ++k) out[k] = std::pow(2.0f, x[k]);
  });
}

void laneExp2(benchmark::State& state)
{
  run(state, octaves(state.range(0)),
      [](const std::vector<float>& x, float* out, float*) { Steinberg::Synth::laneExp2(x.data(), out, count); });
}

} // namespace

BENCHMARK(librarySin)->Arg(0)->Arg(1);
BENCHMARK(laneSin)->Arg(0)->Arg(1);
BENCHMARK(libraryCos)->Arg(0)->Arg(1);
BENCHMARK(laneCos)->Arg(0)->Arg(1);
BENCHMARK(librarySinCos)->Arg(0)->Arg(1);
BENCHMARK(laneSinCos)->Arg(0)->Arg(1);
BENCHMARK(libraryPow2)->Arg(0)->Arg(1);
BENCHMARK(laneExp2)->Arg(0)->Arg(1);

BENCHMARK_MAIN();
