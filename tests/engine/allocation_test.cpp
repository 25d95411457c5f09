// Proves that the audio path allocates nothing: this binary counts every
// global allocation while the engine plays notes, steals and renders.

#include "dsp/synthengine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

namespace {
std::atomic<long> allocations{0};
std::atomic<bool> counting{false};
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
    if (block % 2) engine.noteOff(block * 3 - 4, 0);
    if (block % 50 == 0) engine.resetLfoPhase();
    engine.finishBlock();
  }
  counting = false;

  EXPECT_EQ(allocations.load(), 0);

  // The counter itself works: a vector does allocate.
  counting = true;
  std::vector<int> probe(10);
  counting = false;
  EXPECT_GE(allocations.load(), 1);
}
