// SPDX-License-Identifier: GPL-3.0-or-later
// Bad input from a host must not reach undefined behaviour: no crash, no
// write outside the host's buffers, no sample that is not a finite number.

#include "testhost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace ZembrelTest {
namespace {

// Kept as doubles because normalized parameter values are doubles; the note cases need floats and
// define their own.
const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

::testing::AssertionResult clean(const Block& block)
{
  // The guards are looked at first, so a block that fails both ways is reported as the
  // out-of-bounds write.
  if (!block.left.guardsIntact() || !block.right.guardsIntact())
    return ::testing::AssertionFailure() << "a write outside the buffers";
  if (!block.left.allFinite() || !block.right.allFinite())
    return ::testing::AssertionFailure() << "a sample that is not finite";
  return ::testing::AssertionSuccess();
}

// Renders a few more blocks and checks every one of them.
void expectCleanBlocks(Processor& processor, int blocks = 8, int32 size = 512)
{
  // A new Block is used on each pass but the processor stays the same. The bad events are gone by
  // then, so a failure here means that the processor kept something from them, such as a NaN going
  // round in its own state.
  for (int i = 0; i < blocks; ++i) {
    Block block(size);
    block.processWith(processor);
    // A failed ASSERT returns from this helper alone; the calling test carries on with its next
    // statement.
    ASSERT_TRUE(clean(block)) << "block " << i;
  }
}

TEST(HostileParameters, EveryParameterAtEveryBadValueKeepsTheOutputFinite)
{
  // 1.5 and -0.5 lie just outside the normalized range. 1e300 is finite as a double but becomes
  // infinite once narrowed to float, so a finiteness test made before the narrowing would miss it.
  for (double value : {nan, inf, -inf, 1e300, -1e300, 1.5, -0.5}) {
    SCOPED_TRACE(value);
    // A new processor for each value, so that damage done by one value cannot show up under the
    // trace of the next.
    Processor processor;
    Block block(512);
    // Ids 0 to 53 are the parameters that the saved state holds; the MIDI controllers from 54 on
    // are left out.
    for (ParamID id = 0; id < 54; ++id) block.change(id, value);
    // Id 0 is bypass, and the loop has just given it the bad value too. A bypassed processor puts
    // out silence, which would pass the check without the voices having run.
    block.change(0, 0.0); // keep rendering
    for (int16 pitch = 36; pitch < 96; pitch += 6) block.noteOn(pitch, pitch);
    block.processWith(processor);
    EXPECT_TRUE(clean(block));
    expectCleanBlocks(processor);
  }
}

TEST(HostileParameters, RandomMixturesKeepTheOutputFinite)
{
  // Valid values are mixed in so that a bad one also meets parameters in ordinary positions.
  // 1e-300 is the opposite of 1e300: it is nonzero as a double and turns into zero as a float.
  const double pool[] = {nan, inf, -inf, 1e300, -1e300, 1.5, -0.5, 0.0, 1.0, 0.5, 1e-300};
  // The fixed seed gives the same sequence on each run, so the round number in the trace is enough
  // to reproduce a failure.
  std::mt19937 random(99);
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    Processor processor;
    for (int b = 0; b < 6; ++b) {
      Block block(256);
      // Starts at 1 to leave bypass alone, so the rounds keep rendering. About a third of the 53
      // ids change per block, and the changes pile up over the six blocks because the processor is
      // shared.
      for (ParamID id = 1; id < 54; ++id)
        if (random() % 3 == 0) block.change(id, pool[random() % std::size(pool)]);
      // The eight notes start in the first block alone and are never released, so the later blocks
      // change parameters under voices that are already sounding.
      if (b == 0)
        for (int16 pitch = 40; pitch < 90; pitch += 7) block.noteOn(pitch, pitch);
      block.processWith(processor);
      ASSERT_TRUE(clean(block));
    }
  }
}

// One note-on. Most rows spoil a single field and keep the others ordinary (pitch 60, velocity
// 0.8, no tuning), so a failure points at that field.
struct NoteCase {
  int32 noteId;
  int16 pitch;
  float velocity;
  float tuning;
};

TEST(HostileNotes, OutlandishNotesKeepTheOutputFinite)
{
  const float fnan = std::numeric_limits<float>::quiet_NaN();
  const float finf = std::numeric_limits<float>::infinity();
  // -1 is the SDK's value for a note without an id. Pitches -1 and 128 are one step outside the
  // MIDI range, 32767 and -32768 are the ends of int16, and 1e-40f is a denormal float. The last
  // two rows combine an extreme pitch with an extreme tuning in the same direction.
  const NoteCase cases[] = {
      {-1, 60, 0.8f, 0.0f},   {1, -1000, 0.8f, 0.0f},  {2, -1, 0.8f, 0.0f},   {3, 128, 0.8f, 0.0f},
      {4, 32767, 0.8f, 0.0f}, {5, -32768, 0.8f, 0.0f}, {6, 60, fnan, 0.0f},   {7, 60, finf, 0.0f},
      {8, 60, -1.0f, 0.0f},   {9, 60, 5.0f, 0.0f},     {10, 60, 0.8f, 1e30f}, {11, 60, 0.8f, -1e30f},
      {12, 60, 0.8f, fnan},   {13, 60, 0.8f, finf},    {14, 60, 0.8f, -finf}, {15, 127, 1.0f, 1e4f},
      {16, 0, 1e-40f, -1e4f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("note " + std::to_string(c.noteId));
    Processor processor;
    Block block(512);
    block.noteOn(c.noteId, c.pitch, c.velocity, 0, c.tuning);
    block.noteOff(424242, c.pitch); // a note id nobody played
    block.processWith(processor);
    EXPECT_TRUE(clean(block));
    expectCleanBlocks(processor, 4);
    // The release comes in a block of its own, after the voice has run for several blocks on the
    // odd values, so the release stage is checked with whatever state they left.
    Block off(512);
    off.noteOff(c.noteId, c.pitch);
    off.processWith(processor);
    EXPECT_TRUE(clean(off));
  }
}

TEST(HostileNotes, FloodsOfNotesStealVoicesCleanly)
{
  Processor processor;
  for (int b = 0; b < 10; ++b) {
    Block block(256);
    // Ids run from 0 to 999 without a repeat and nothing is released, so no note-on can be taken
    // for a re-strike of the same id and voices have to be stolen within the first block.
    for (int n = 0; n < 100; ++n) block.noteOn(b * 100 + n, static_cast<int16>(20 + n), 0.9f);
    block.processWith(processor);
    ASSERT_TRUE(clean(block));
  }
  expectCleanBlocks(processor);
}

TEST(BlockSizes, ZeroAndNegativeLengthsWriteNothing)
{
  for (int32 length : {0, -1, -100000}) {
    SCOPED_TRACE(length);
    Processor processor;
    Block block(16);
    block.noteOn(1, 60);
    ProcessData data = block.processData(processor);
    // Only the length is changed. The buffers still hold 16 real samples, so a write made in spite
    // of the length shows up as a lost stale value.
    data.numSamples = length;
    ASSERT_EQ(processor.audio().process(data), kResultOk);
    EXPECT_TRUE(block.left.allEqual(GuardedChannel::staleValue));
    EXPECT_TRUE(block.right.allEqual(GuardedChannel::staleValue));
    EXPECT_TRUE(clean(block));
    // The processor also has to go on rendering normally after the empty call, which carried a
    // note-on.
    expectCleanBlocks(processor, 2);
  }
}

TEST(BlockSizes, AVeryLargeBlockIsRenderedInFull)
{
  // Larger than the maximum block size the host announced in its setup.
  Processor processor(48000.0, 512);
  // 262144 samples, 512 times the announced maximum and about 5.5 seconds at 48 kHz.
  Block block(1 << 18);
  block.noteOn(1, 48).noteOn(2, 55).noteOn(3, 72);
  block.processWith(processor);
  EXPECT_TRUE(clean(block));
  const auto tail = block.left.samples();
  // The three notes are never released, so there should still be sound in the last 1000 samples;
  // silence there would mean that rendering gave up early.
  EXPECT_TRUE(std::any_of(tail.end() - 1000, tail.end(), [](float v) { return v != 0.0f; }));
}

// Blocks whose shape differs from the setup (32-bit samples, blocks of up
// to 512): each renders, or silences exactly the samples it claims, inside
// the buffers the host passed. Each buffer and the host's arrays are heap
// blocks of their own, so AddressSanitizer sees a write past any of them,
// and the channels' guards show one in every build.
TEST(OddBlocks, WriteOnlyInsideTheHostsBuffers)
{
  struct Case {
    const char* name;
    // Becomes symbolicSampleSize. The buffers are floats whatever it says: 256 samples take 1024
    // bytes, while 256 doubles would need 2048 and run over the end.
    int32 sampleSize;
    int32 samples;
    int32 channels;
    int32 claimedBuses; // numOutputs; the host's array holds one bus
    bool context;
    bool renders; // else exactly `samples` floats of silence per channel
  };
  const Case cases[] = {
      {"64-bit flag", kSample64, 256, 2, 1, true, false},
      {"64-bit flag without a context", kSample64, 256, 2, 1, false, false},
      {"64-bit flag on a long block", kSample64, 100000, 2, 1, true, false},
      {"unknown sample size", 3, 256, 2, 1, true, false},
      {"longer than the setup's blocks", kSample32, 4096, 2, 1, true, true},
      {"one channel", kSample32, 256, 1, 1, true, false},
      {"three channels", kSample32, 256, 3, 1, true, false},
      {"more buses claimed than passed", kSample32, 256, 2, 3, true, true},
      {"more buses claimed, 64-bit flag", kSample64, 256, 2, 3, true, false},
      {"more buses claimed, no context", kSample32, 256, 2, 3, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Processor processor(48000.0, 512);
    std::vector<GuardedChannel> channels;
    channels.reserve(static_cast<size_t>(c.channels));
    for (int32 k = 0; k < c.channels; ++k) channels.emplace_back(static_cast<size_t>(c.samples));
    auto pointers = std::make_unique<float*[]>(static_cast<size_t>(c.channels));
    // The pointers are collected after the vector has been filled, so they cannot be left dangling
    // by a channel that moved while others were being added.
    for (int32 k = 0; k < c.channels; ++k) pointers[static_cast<size_t>(k)] = channels[static_cast<size_t>(k)].data();
    auto bus = std::make_unique<AudioBusBuffers[]>(1);
    bus[0].numChannels = c.channels;
    bus[0].channelBuffers32 = pointers.get();

    Block block(c.samples);
    block.noteOn(1, 60).noteOn(2, 67);
    // The block supplies the events and the remaining fields. Its own outputs are replaced below,
    // so the checks look at `channels` and not at the block's buffers.
    ProcessData data = block.processData(processor);
    data.outputs = bus.get();
    data.numOutputs = c.claimedBuses;
    data.symbolicSampleSize = c.sampleSize;
    if (!c.context) data.processContext = nullptr;
    ASSERT_EQ(processor.audio().process(data), kResultOk);

    for (int32 k = 0; k < c.channels; ++k) {
      const GuardedChannel& channel = channels[static_cast<size_t>(k)];
      EXPECT_TRUE(channel.guardsIntact()) << "channel " << k;
      EXPECT_TRUE(channel.allFinite()) << "channel " << k;
      if (c.renders)
        EXPECT_TRUE(channel.anyNonZero()) << "channel " << k;
      else
        EXPECT_TRUE(channel.allEqual(0.0f)) << "channel " << k;
    }
    expectCleanBlocks(processor, 2);
  }
}

TEST(SampleRates, TheExtremesOfTheAcceptedRangeRenderFinitely)
{
  // 1024 samples last about a second at 1000 Hz and about a tenth of a millisecond at 1e7 Hz. At
  // 1000 Hz half the sample rate is 500 Hz, so in standard tuning the notes from pitch 74 up have
  // their fundamental above it.
  for (double rate : {1000.0, 8000.0, 192000.0, 1234567.8, 1.0e7}) {
    SCOPED_TRACE(rate);
    Processor processor(rate);
    Block block(1024);
    for (int16 pitch = 20; pitch < 128; pitch += 9) block.noteOn(pitch, pitch);
    block.processWith(processor);
    EXPECT_TRUE(clean(block));
    expectCleanBlocks(processor, 4, 1024);
  }
}

// Ordered from the outermost pointer inwards. noBusArray leaves the bus count as it was, while
// noBuses sets it to 0 as well. The trace prints the position, so case 0 is noBusArray and case 5
// is bothMissing.
enum class Buffers { noBusArray, noBuses, noChannelArray, leftMissing, rightMissing, bothMissing };

TEST(MissingBuffers, AreNeverTouchedAndTheOthersStillGetTheirSamples)
{
  for (bool bypass : {false, true}) {
    for (auto missing : {Buffers::noBusArray, Buffers::noBuses, Buffers::noChannelArray, Buffers::leftMissing,
                         Buffers::rightMissing, Buffers::bothMissing}) {
      SCOPED_TRACE("case " + std::to_string(static_cast<int>(missing)) + (bypass ? ", bypassed" : ""));
      Processor processor;
      Block block(512);
      block.noteOn(1, 60).change(0, bypass ? 1.0 : 0.0);
      ProcessData data = block.processData(processor);
      float* channels[] = {block.left.data(), block.right.data()};
      // A bus local to the test, so that single pointers can be removed. It refers to `channels`
      // by address, which is why clearing an entry in the switch below still reaches the
      // processor.
      AudioBusBuffers bus {};
      bus.numChannels = 2;
      bus.channelBuffers32 = channels;
      data.outputs = &bus;
      switch (missing) {
        case Buffers::noBusArray: data.outputs = nullptr; break;
        case Buffers::noBuses:
          data.outputs = nullptr;
          data.numOutputs = 0;
          break;
        case Buffers::noChannelArray: bus.channelBuffers32 = nullptr; break;
        case Buffers::leftMissing: channels[0] = nullptr; break;
        case Buffers::rightMissing: channels[1] = nullptr; break;
        case Buffers::bothMissing: channels[0] = channels[1] = nullptr; break;
      }
      ASSERT_EQ(processor.audio().process(data), kResultOk);
      EXPECT_TRUE(clean(block));
      // A buffer the host did pass is written: the note, or bypass silence.
      if (missing == Buffers::leftMissing) {
        EXPECT_TRUE(bypass ? block.right.allEqual(0.0f) : block.right.anyNonZero());
        // The left buffer exists but was never handed over, so it has to keep its fill value.
        EXPECT_TRUE(block.left.allEqual(GuardedChannel::staleValue));
      }
      if (missing == Buffers::rightMissing) {
        EXPECT_TRUE(bypass ? block.left.allEqual(0.0f) : block.left.anyNonZero());
      }
      expectCleanBlocks(processor, 2);
    }
  }
}

TEST(MissingBuffers, NullInputsUnderBypassAreSkipped)
{
  Processor processor;
  Block block(256);
  block.change(0, 1.0);
  ProcessData data = block.processData(processor);
  data.numInputs = 1;
  data.inputs = nullptr;
  ASSERT_EQ(processor.audio().process(data), kResultOk);
  EXPECT_TRUE(block.left.allEqual(0.0f));

  // One level deeper than the null array above: the bus exists and claims two channels, but its
  // channel array is null. The same ProcessData is used again, so the bypass change is sent a
  // second time.
  AudioBusBuffers input {};
  input.numChannels = 2;
  input.channelBuffers32 = nullptr;
  data.inputs = &input;
  ASSERT_EQ(processor.audio().process(data), kResultOk);
  EXPECT_TRUE(block.right.allEqual(0.0f));
  EXPECT_TRUE(clean(block));
}

} // namespace
} // namespace ZembrelTest
