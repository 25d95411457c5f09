// SPDX-License-Identifier: GPL-3.0-or-later
// Proves that the audio path allocates nothing: this binary counts every
// global allocation while the engine plays notes, steals and renders.

#include "dsp/denormalmode.h"
#include "dsp/lanes/voicebank.h"
#include "dsp/synthengine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

namespace {
std::atomic<long> allocations {0};
std::atomic<bool> counting {false};
} // namespace

void* operator new(std::size_t size)
{
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

using namespace Steinberg::Synth;

TEST(RealTime, TheAudioPathNeverAllocates)
{
  SynthEngine engine;
  engine.setup(48000.0);
  engine.parameters.gainAttack = 0.0;
  engine.parameters.osc1SyncType = 1;
  engine.parameters.filterType = 2;
  std::vector<float> left(512), right(512);

  counting = true;
  for (int block = 0; block < 400; ++block) {
    engine.parameters.cutoff = (block % 10) / 10.0;
    engine.parameters.pitchBend = (block % 5) / 4.0;
    engine.parameters.volume = (block % 3) / 2.0;
    engine.parameters.sustainPedal = block % 8 < 4;
    engine.prepareBlock(120.0);
    // 40 distinct ids over 32 voices: steals with tails every few blocks,
    // the notes spread over the block.
    engine.startBlock(left.size(), left.data(), right.data());
    for (int k = 0; k < 3; ++k) {
      engine.renderTo((block * 37 + k * 150) % 600);
      engine.noteOn(block * 3 + k, static_cast<int16_t>(30 + (block + k) % 60), 0.0f, 0.9f);
    }
    engine.renderTo(block % 512);
    // Now and then a burst of 40 steals: more tails than the pool holds.
    if (block % 50 == 25)
      for (int k = 0; k < 40; ++k) engine.noteOn(100000 + block * 40 + k, static_cast<int16_t>(40 + k), 0.0f, 0.9f);
    if (block % 2) engine.noteOff(block * 3 - 4, 0);
    if (block % 50 == 0) engine.resetLfoPhase();
    engine.finishBlock();
  }
  counting = false;

  EXPECT_EQ(allocations.load(), 0);

  // The counter itself works: a vector does allocate.
  const long before = allocations.load();
  counting = true;
  std::vector<int> probe(10);
  counting = false;
  EXPECT_GE(allocations.load(), before + 1);
}

// The voice lanes, from their first call on (the choice of SIMD target
// included), with tails copied between banks.
TEST(RealTime, TheVoiceLanesNeverAllocate)
{
  ParameterBlock p;
  p.filterType = 2;
  p.filterShaper = 1;
  p.modEnvAttack = 0.3;
  p.modEnvToFreq1 = 0.3;
  p.gainEnvCurve = 0.5;
  VoiceBank bank(48000.0f, 1920.0f);
  VoiceBank tails(48000.0f, 1920.0f);
  VoiceInputs in;
  in.osc1Gain = 1.0f;
  in.osc1Ratio = in.osc2Ratio = 1.0f;
  in.cutoff = 2000.0f;
  in.resonance = 0.5f;
  in.saturation = 1.0f;
  in.modEnvToFreq1 = 0.5f;
  in.gainEnvCurve = 0.5f;
  float out[8];
  const long before = allocations.load();

  counting = true;
  {
    FlushDenormals mode;
    for (int block = 0; block < 200; ++block) {
      const size_t lane = static_cast<size_t>(block % 8);
      if (!bank.isFree(lane)) bank.copyLane(lane, tails, lane);
      bank.noteOn(lane, block, 0.5f, 220.0f + block, 0.8f, p, 1920.0f);
      if (block % 3 == 0) bank.release((lane + 4) % 8);
      for (size_t l = 0; l < 8; ++l)
        if (!bank.isFree(l)) bank.refreshGainEnvelope(l, p, 1920.0f);
      for (int n = 0; n < 64; ++n) {
        bank.process(in, out);
        tails.processLanes(in, 1u << lane, out);
      }
    }
  }
  counting = false;

  EXPECT_EQ(allocations.load(), before);
}
