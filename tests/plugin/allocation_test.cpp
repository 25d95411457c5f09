// SPDX-License-Identifier: GPL-3.0-or-later
// The audio thread never allocates: process, with every kind of input and
// with states handed over in between, makes no call to operator new or
// delete. This binary's operators are exported, so the module uses them too.

#include "statelayout.h"
#include "testhost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> counting {false};
std::atomic<long> calls {0};

void* allocate(std::size_t size)
{
  if (counting.load(std::memory_order_relaxed)) calls.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

void deallocate(void* p) noexcept
{
  if (p && counting.load(std::memory_order_relaxed)) calls.fetch_add(1, std::memory_order_relaxed);
  std::free(p);
}
} // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
  try {
    return allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { deallocate(p); }
void operator delete[](void* p) noexcept { deallocate(p); }
void operator delete(void* p, std::size_t) noexcept { deallocate(p); }
void operator delete[](void* p, std::size_t) noexcept { deallocate(p); }

namespace ZembrelTest {
namespace {

TEST(RealTime, ProcessNeitherAllocatesNorFrees)
{
  Processor processor;
  std::vector<std::unique_ptr<Block>> blocks;
  for (int b = 0; b < 40; ++b) {
    auto block = std::make_unique<Block>(512);
    for (ParamID id = 1; id < 54; ++id)
      if ((id + b) % 5 == 0) block->change(id, ((id * 7 + b) % 11) / 10.0);
    // Steals, notes spread over the block, and notes from a host without ids.
    if (b % 2 == 0)
      for (int n = 0; n < 40; ++n) block->noteOn(b % 4 ? b * 100 + n : -1, static_cast<int16>(30 + n), 0.8f, n * 13);
    if (b % 2 == 1)
      for (int n = 0; n < 20; ++n)
        block->noteOff((b - 1) % 4 ? (b - 1) * 100 + n : -1, static_cast<int16>(30 + n), n * 25);
    // The MIDI controllers: volume and expression, the bend and the pedal,
    // each with points through the block, played at their samples.
    for (int32 offset : {0, 97, 260, 511}) {
      const int k = b + offset;
      block->change(54, (k % 7) / 6.0, offset).change(55, (k % 3) / 2.0, offset).change(56, (k % 5) / 4.0, offset);
      block->change(57, k % 4 < 2 ? 1.0 : 0.0, offset);
    }
    if (b == 10) block->change(0, 1.0);
    if (b == 12) block->change(0, 0.0);
    block->playing(b % 8 < 4);
    blocks.push_back(std::move(block));
  }
  std::vector<ProcessData> data;
  for (auto& block : blocks) data.push_back(block->processData(processor));
  const Bytes otherState = StateImage::defaults().bytes;

  long audioThreadCalls = 0;
  for (size_t b = 0; b < data.size(); ++b) {
    // The UI thread may allocate while it loads a state; the audio thread
    // must take it over without.
    if (b % 10 == 5) {
      ASSERT_EQ(processor.loadState(otherState), kResultOk);
    }
    calls = 0;
    counting = true;
    const tresult result = processor.audio().process(data[b]);
    counting = false;
    audioThreadCalls += calls;
    ASSERT_EQ(result, kResultOk);
  }
  EXPECT_EQ(audioThreadCalls, 0);
  // The counter itself works: an allocation in the window is seen.
  calls = 0;
  counting = true;
  int* volatile probe = new int(1);
  counting = false;
  delete probe;
  EXPECT_EQ(calls, 1);
}

} // namespace
} // namespace ZembrelTest
