// SPDX-License-Identifier: GPL-3.0-or-later
// The 378-byte state stream at the module boundary: what the processor
// writes and reads, and what the controller makes of it.

#include "statelayout.h"
#include "testhost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace ZembrelTest {
namespace {

// Highest valid index of a list parameter, which therefore has one item more. The controller's
// normalized value is the index over this number: index 7 of id 6 gives 7/11. A list parameter
// missing from the switch gets 0, and randomState would then store nothing but 0 for it.
int32_t highestIndex(int32_t id)
{
  switch (id) {
    case 5:
    case 13:
    case 33: return 3;
    case 6:
    case 14: return 11;
    case 32: return 4;
    default: return 0;
  }
}

// A valid state whose fields differ from the defaults and from each other.
StateImage randomState(uint32_t seed)
{
  // The same seed gives the same image within one build. The real-number distribution is not fixed
  // by the C++ standard, so other libraries may give other values; compare with the image itself
  // and not with literal numbers.
  std::mt19937 random(seed);
  StateImage image;
  for (const auto& f : stateFields) {
    switch (f.encoding) {
      case Encoding::toggle: image.set(f.id, random() % 2); break;
      case Encoding::index: image.set(f.id, random() % (highestIndex(f.id) + 1)); break;
      case Encoding::normalized: image.set(f.id, std::uniform_real_distribution<double>(0.0, 1.0)(random)); break;
    }
  }
  return image;
}

// Every field nonzero, so a field the reader zeroes shows.
StateImage allNonZeroState()
{
  StateImage image;
  // 0.875 has an exact binary form, so it can be compared with ==. 1 is a valid index in each list
  // as well as a toggle that is on.
  for (const auto& f : stateFields) image.set(f.id, f.encoding == Encoding::normalized ? 0.875 : 1);
  return image;
}

::testing::AssertionResult sameBytes(const Bytes& actual, const Bytes& expected)
{
  // Has to come before the loop, which indexes both arrays by the length of `actual`.
  if (actual.size() != expected.size())
    return ::testing::AssertionFailure() << "size " << actual.size() << " instead of " << expected.size();
  for (size_t i = 0; i < actual.size(); ++i) {
    if (actual[i] != expected[i]) return ::testing::AssertionFailure() << "first difference at byte " << i;
  }
  return ::testing::AssertionSuccess();
}

TEST(ProcessorState, AFreshProcessorWritesTheDefaults)
{
  Processor processor;
  const Bytes bytes = processor.stateBytes();
  ASSERT_EQ(bytes.size(), stateSize);
  // Bypass off, Osc1Gain 1.0, Osc1SyncType 0 and Osc1PTROrder 7, byte by byte.
  const Bytes head(bytes.begin(), bytes.begin() + 10);
  // A toggle takes two bytes and the numbers are little-endian. The double 1.0 is
  // 0x3FF0000000000000, so its eight bytes end in F0 3F.
  EXPECT_EQ(head, (Bytes {0, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
  // Two four-byte indices: 0 at offset 34 and 7 at offset 38.
  EXPECT_EQ(Bytes(bytes.begin() + 34, bytes.begin() + 42), (Bytes {0, 0, 0, 0, 7, 0, 0, 0}));

  const StateImage image(bytes);
  for (const auto& f : stateFields) {
    SCOPED_TRACE(f.id);
    EXPECT_EQ(image.get(f.id), f.defaultValue);
  }
}

TEST(ProcessorState, RoundTripsBitForBit)
{
  for (uint32_t seed : {1u, 2u, 3u}) {
    const Bytes state = randomState(seed).bytes;
    Processor first;
    ASSERT_EQ(first.loadState(state), kResultOk);
    const Bytes written = first.stateBytes();
    EXPECT_TRUE(sameBytes(written, state));

    // Starts from the defaults, so the written stream alone has to carry the whole state.
    Processor second;
    ASSERT_EQ(second.loadState(written), kResultOk);
    EXPECT_TRUE(sameBytes(second.stateBytes(), state));
  }
}

TEST(ProcessorState, AShortStreamZeroesTheFieldItEndsInAndKeepsTheRest)
{
  const StateImage before = allNonZeroState();
  const StateImage incoming = randomState(7);
  // The lengths fall inside fields as well as between them. 1 cuts the two bytes of bypass and 2
  // ends right after them; 9 and 10 do the same for the double that follows. 370 leaves out the
  // whole last field and 377 just its last byte.
  for (size_t length : {0, 1, 2, 3, 9, 10, 100, 101, 102, 103, 104, 200, 370, 377}) {
    SCOPED_TRACE("stream of " + std::to_string(length) + " bytes");
    Processor processor;
    ASSERT_EQ(processor.loadState(before.bytes), kResultOk);
    const Bytes shortStream(incoming.bytes.begin(), incoming.bytes.begin() + length);
    // The load reports failure even though the complete fields at the front have been taken over.
    EXPECT_EQ(processor.loadState(shortStream), kResultFalse);

    const StateImage after(processor.stateBytes());
    // Set at the first field that the stream does not cover completely. That field reads as zero
    // even when none of its bytes arrived: with 2 bytes, bypass is complete and the next field is
    // zeroed. Fields after it keep their earlier values.
    bool ranShort = false;
    for (size_t k = 0; k < stateFields.size(); ++k) {
      const int32_t id = stateFields[k].id;
      SCOPED_TRACE("field " + std::to_string(k + 1));
      const size_t end = offsetOfField(k) + widthOf(stateFields[k].encoding);
      if (end <= length) {
        EXPECT_EQ(after.get(id), incoming.get(id));
      } else if (!ranShort) {
        EXPECT_EQ(after.get(id), 0.0);
        ranShort = true;
      } else {
        EXPECT_EQ(after.get(id), before.get(id));
      }
    }
  }
}

TEST(ProcessorState, HundredBytesStopInOsc2PhaseLock)
{
  Processor processor;
  ASSERT_EQ(processor.loadState(allNonZeroState().bytes), kResultOk);
  const StateImage incoming = randomState(11);
  // The toggle's two bytes begin at offset 100, so the stream contains none of them, and the field
  // is switched off all the same.
  EXPECT_EQ(processor.loadState(Bytes(incoming.bytes.begin(), incoming.bytes.begin() + 100)), kResultFalse);
  const StateImage after(processor.stateBytes());
  EXPECT_EQ(after.get(16), incoming.get(16)); // Osc2Phase, the 16th field
  EXPECT_EQ(after.get(17), 0.0);              // Osc2PhaseLock off
  // Fields are not stored in id order: 15 comes after 17 in the stream, so it is among those that
  // were not reached.
  EXPECT_EQ(after.get(15), 1.0);              // Osc2Invert unchanged
  EXPECT_EQ(after.get(53), 0.875);            // and so is everything after it
}

TEST(ProcessorState, ALongerStreamIsReadForItsFirst378Bytes)
{
  const StateImage incoming = randomState(5);
  ByteStream stream(incoming.bytes);
  // Adds 22 filler bytes. The position check below makes sure that the reader leaves them for
  // whatever comes next in the host's stream.
  stream.bytes.resize(400, 0xAB);
  Processor processor;
  EXPECT_EQ(processor.component().setState(&stream), kResultOk);
  EXPECT_EQ(stream.position, 378);
  EXPECT_TRUE(sameBytes(processor.stateBytes(), incoming.bytes));
}

TEST(ProcessorState, ReadingStartsAtTheStreamsPosition)
{
  const StateImage incoming = randomState(6);
  // Seven bytes of 0xFF stand before the state. A reader that went back to the start of the stream
  // would take them as bypass and the beginning of the next field, and everything after would be
  // shifted.
  ByteStream stream(Bytes(7 + stateSize, 0xFF));
  std::copy(incoming.bytes.begin(), incoming.bytes.end(), stream.bytes.begin() + 7);
  stream.position = 7;
  Processor processor;
  EXPECT_EQ(processor.component().setState(&stream), kResultOk);
  EXPECT_TRUE(sameBytes(processor.stateBytes(), incoming.bytes));
}

TEST(ProcessorState, AnyNonZeroToggleReadsAsOnAndIsWrittenAsOne)
{
  // Values that fit the two-byte field but are not 1. On reading they collapse to on, so the
  // written stream differs from the one loaded.
  for (double stored : {2.0, -1.0, 32767.0}) {
    StateImage incoming = StateImage::defaults();
    incoming.set(0, stored);
    incoming.set(31, stored);
    Processor processor;
    ASSERT_EQ(processor.loadState(incoming.bytes), kResultOk);
    const StateImage after(processor.stateBytes());
    EXPECT_EQ(after.get(0), 1.0);
    EXPECT_EQ(after.get(31), 1.0);
  }
}

TEST(ProcessorState, ContinuousValuesFromElsewhereAreBoundedIndicesKept)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    int32_t id;
    double stored;
    double kept;
  };
  // NaN becomes 0 and values outside 0 to 1 go to the nearer end. -0.0 is already in range and
  // keeps its sign.
  const Case cases[] = {
      {7, nan, 0.0},
      {26, inf, 1.0},
      {39, -inf, 0.0},
      {49, 1.5, 1.0},
      {16, -0.5, 0.0},
      {27, 1e300, 1.0},
      {21, -0.0, -0.0},
      // Indices enter unchanged; the engine bounds them where it uses them.
      {6, 99, 99},
      {32, -5, -5},
  };
  StateImage incoming = StateImage::defaults();
  for (const auto& c : cases) incoming.set(c.id, c.stored);
  Processor processor;
  ASSERT_EQ(processor.loadState(incoming.bytes), kResultOk);
  const StateImage after(processor.stateBytes());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(after.get(c.id), c.kept);
    // -0.0 == 0.0 holds, so the comparison above cannot tell the two apart; the sign bit can.
    EXPECT_EQ(std::signbit(after.get(c.id)), std::signbit(c.kept));
  }
}

TEST(ProcessorState, AMissingStreamChangesNothing)
{
  Processor processor;
  const Bytes state = randomState(8).bytes;
  ASSERT_EQ(processor.loadState(state), kResultOk);
  EXPECT_EQ(processor.component().setState(nullptr), kResultFalse);
  EXPECT_EQ(processor.component().getState(nullptr), kResultFalse);
  EXPECT_TRUE(sameBytes(processor.stateBytes(), state));
}

TEST(ProcessorState, AStreamThatRefusesWritesFailsGetState)
{
  // The limit of 377 is one byte short of the full state, so a failure in the very last write has
  // to be reported too.
  for (size_t limit : {0, 1, 100, 377}) {
    SCOPED_TRACE(limit);
    Processor processor;
    ByteStream stream;
    stream.writeLimit = limit;
    EXPECT_EQ(processor.component().getState(&stream), kResultFalse);
  }
}

TEST(ProcessorState, WhatSetStateLoadsIsWhatGetStateWritesWhetherProcessingOrNot)
{
  const Bytes state = randomState(9).bytes;

  Processor processing;
  Block(64).processWith(processing);
  ASSERT_EQ(processing.loadState(state), kResultOk);
  // No block has run since the load, so getState has to return the new state before the audio side
  // has picked it up.
  EXPECT_TRUE(sameBytes(processing.stateBytes(), state)) << "before the next block";
  Block(64).processWith(processing);
  EXPECT_TRUE(sameBytes(processing.stateBytes(), state)) << "after the audio thread took it";

  Processor inactive;
  // Deactivated first, so the state arrives while no processing can happen; it then has to survive
  // the activation below.
  ASSERT_EQ(inactive.component().setActive(false), kResultOk);
  ASSERT_EQ(inactive.loadState(state), kResultOk);
  EXPECT_TRUE(sameBytes(inactive.stateBytes(), state));
  ASSERT_EQ(inactive.component().setActive(true), kResultOk);
  Block(64).processWith(inactive);
  EXPECT_TRUE(sameBytes(inactive.stateBytes(), state)) << "after activation";
}

TEST(ProcessorState, ParameterChangesAfterALoadedStateAreKept)
{
  Processor processor;
  StateImage state = randomState(10);
  ASSERT_EQ(processor.loadState(state.bytes), kResultOk);
  // The first block after the load, so the pending state and the change to id 27 meet in it. The
  // change has to win: applied the other way round, the loaded value would overwrite 0.25.
  Block(64).change(27, 0.25).processWith(processor);
  state.set(27, 0.25);
  EXPECT_TRUE(sameBytes(processor.stateBytes(), state.bytes));
}

TEST(ProcessorState, GarbageStreamsNeitherCrashNorSpoilTheSound)
{
  std::mt19937 random(1234);
  for (int round = 0; round < 40; ++round) {
    // 0 to 499 bytes, so both streams that are too short and streams that are long enough occur.
    const size_t length = random() % 500;
    Bytes garbage(length);
    for (auto& b : garbage) b = static_cast<uint8_t>(random());
    SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(length) + " bytes");

    Processor processor;
    // Length alone decides the result; any 378 bytes are accepted as a state, whatever their
    // values.
    EXPECT_EQ(processor.loadState(garbage), length >= stateSize ? kResultOk : kResultFalse);
    Block notes(512);
    for (int16 pitch = 40; pitch < 80; pitch += 5) notes.noteOn(pitch, pitch);
    notes.processWith(processor);
    Block next(512);
    next.processWith(processor);
    EXPECT_TRUE(notes.left.allFinite() && notes.right.allFinite());
    EXPECT_TRUE(next.left.allFinite() && next.right.allFinite());

    Controller controller;
    // The result is not checked, because the values have to lie in the unit range whether the
    // stream was taken or refused.
    controller.loadComponentState(garbage);
    for (ParamValue v : controller.normalizedValues()) {
      EXPECT_GE(v, 0.0);
      EXPECT_LE(v, 1.0);
    }
  }
}

// --- the controller's side ----------------------------------------------

TEST(ControllerState, TheDefaultStateSetsEveryParameterToItsDefault)
{
  // Every parameter of the sound returns to its default; the MIDI
  // controllers (ids 54 to 57) are no part of a state and keep their values.
  Controller controller;
  IEditController& edit = controller.edit();
  // Picks the end of the range away from the default, which can never equal it: a default of 0.7
  // gives 0, and one of 0.5 gives 1. A parameter that the load failed to reset therefore shows.
  auto other = [](const ParameterInfo& info) { return info.defaultNormalizedValue > 0.5 ? 0.0 : 1.0; };
  for (int32 i = 0; i < edit.getParameterCount(); ++i) {
    ParameterInfo info {};
    edit.getParameterInfo(i, info);
    edit.setParamNormalized(info.id, other(info));
  }
  ASSERT_EQ(controller.loadComponentState(defaultState()), kResultOk);
  for (int32 i = 0; i < edit.getParameterCount(); ++i) {
    ParameterInfo info {};
    edit.getParameterInfo(i, info);
    SCOPED_TRACE(info.id);
    EXPECT_EQ(edit.getParamNormalized(info.id), info.id >= 54 ? other(info) : info.defaultNormalizedValue);
  }
}

TEST(ControllerState, FieldsConvertToNormalizedValues)
{
  struct Case {
    int32_t id;
    double stored;
    double normalized;
  };
  const Case cases[] = {
      {6, 7, 7 * (1.0 / 11)},
      {14, 11, 1.0},
      {32, 4, 1.0},
      {32, 1, 0.25},
      {5, 3, 1.0},
      {33, 1, 1.0 / 3},
      {0, 1, 1.0},
      {17, 1, 1.0},
      {15, 0, 0.0},
      {27, 0.3, 0.3},
      {49, 0.123456789, 0.123456789},
  };
  Controller controller;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " stored as " + std::to_string(c.stored));
    StateImage state = StateImage::defaults();
    state.set(c.id, c.stored);
    ASSERT_EQ(controller.loadComponentState(state.bytes), kResultOk);
    EXPECT_EQ(controller.edit().getParamNormalized(c.id), c.normalized);
  }
}

TEST(ControllerState, AShortOrMissingStreamChangesNoParameter)
{
  Controller controller;
  // A state other than the defaults, so a refused load that reset the parameters would be noticed.
  ASSERT_EQ(controller.loadComponentState(randomState(3).bytes), kResultOk);
  const auto before = controller.normalizedValues();
  const Bytes full = randomState(4).bytes;
  // Unlike the processor, the controller takes a stream completely or not at all, so even the
  // complete fields at the front of a short one have no effect.
  for (size_t length : {0, 2, 100, 377}) {
    SCOPED_TRACE(length);
    EXPECT_EQ(controller.loadComponentState(Bytes(full.begin(), full.begin() + length)), kResultFalse);
    EXPECT_EQ(controller.normalizedValues(), before);
  }
  EXPECT_EQ(controller.edit().setComponentState(nullptr), kResultFalse);
  EXPECT_EQ(controller.normalizedValues(), before);
}

TEST(ControllerState, ALongerStreamIsTaken)
{
  StateImage state = StateImage::defaults();
  state.set(27, 0.25);
  Bytes longer = state.bytes;
  longer.resize(400, 0x11);
  Controller controller;
  EXPECT_EQ(controller.loadComponentState(longer), kResultOk);
  EXPECT_EQ(controller.edit().getParamNormalized(27), 0.25);
}

TEST(ControllerState, ForeignValuesStillLeaveEveryParameterWithinTheUnitRange)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  StateImage state = StateImage::defaults();
  const double normalizedValues[] = {nan, inf, -inf, 1.5, -0.5, 1e300, -1e300};
  const double indices[] = {99, -5, 2147483647, -2147483647.0};
  // Separate counters, so the numbers and the indices each go through their own list of bad values
  // whatever the order of the fields.
  size_t n = 0, i = 0;
  for (const auto& f : stateFields) {
    if (f.encoding == Encoding::normalized) state.set(f.id, normalizedValues[n++ % 7]);
    if (f.encoding == Encoding::index) state.set(f.id, indices[i++ % 4]);
  }
  Controller controller;
  ASSERT_EQ(controller.loadComponentState(state.bytes), kResultOk);
  for (const auto& f : stateFields) {
    SCOPED_TRACE(f.id);
    const ParamValue v = controller.edit().getParamNormalized(f.id);
    EXPECT_GE(v, 0.0);
    EXPECT_LE(v, 1.0);
    // The image still holds the NaN that was stored, which tells which fields must have become
    // exactly 0 and not just some value in range.
    if (f.encoding == Encoding::normalized && std::isnan(state.get(f.id))) {
      EXPECT_EQ(v, 0.0);
    }
  }
}

TEST(ControllerState, The377ByteStreamTheControllerRefusesTheProcessorPartlyTakes)
{
  StateImage state = randomState(12);
  // A known nonzero value in the last field, so the zero expected from the processor below cannot
  // be there by chance.
  state.set(53, 0.75);
  const Bytes cut(state.bytes.begin(), state.bytes.end() - 1);

  Controller controller;
  const auto before = controller.normalizedValues();
  EXPECT_EQ(controller.loadComponentState(cut), kResultFalse);
  EXPECT_EQ(controller.normalizedValues(), before);

  Processor processor;
  EXPECT_EQ(processor.loadState(cut), kResultFalse);
  // The processor keeps everything before the cut; the one difference is id 53, whose last byte is
  // missing.
  StateImage expected = state;
  expected.set(53, 0.0);
  EXPECT_TRUE(sameBytes(processor.stateBytes(), expected.bytes));
}

TEST(ControllerState, TheControllerKeepsNoStateOfItsOwn)
{
  Controller controller;
  ByteStream stream;
  // A valid stream is passed in both calls, so the result cannot be put down to a missing one.
  EXPECT_EQ(controller.edit().getState(&stream), kNotImplemented);
  EXPECT_EQ(controller.edit().setState(&stream), kNotImplemented);
}

} // namespace
} // namespace ZembrelTest
