// SPDX-License-Identifier: GPL-3.0-or-later
// Note events inside a block: each acts at its sample offset, within the
// limits of the block, and a note-off never wakes a voice that has ended.

#include "enginetesting.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Steinberg::Synth;
using Steinberg::Synth::enginetest::EngineRig;

namespace {

struct NoteEvent {
  int64_t offset;
  bool on;
  int32_t id;
  int16_t pitch;
};

// Renders one block with its events at their offsets, the way the processor
// does: prepareBlock, then the block in pieces.
std::vector<float> renderBlock(SynthEngine& e, size_t length, const std::vector<NoteEvent>& events)
{
  std::vector<float> left(length, 7.0f), right(length, 7.0f);
  e.prepareBlock(120.0);
  e.startBlock(length, left.data(), right.data());
  for (const NoteEvent& n : events) {
    e.renderTo(n.offset);
    if (n.on)
      e.noteOn(n.id, n.pitch, 0.0f, 0.8f);
    else
      e.noteOff(n.id, n.pitch);
  }
  e.finishBlock();
  EXPECT_EQ(left, right);
  return left;
}

void append(std::vector<float>& to, const std::vector<float>& from) { to.insert(to.end(), from.begin(), from.end()); }

// A rig with one note already sounding in a settled sustain: blocks of 4096
// samples complete every ramp, so where later block boundaries fall does not
// change its sound.
struct SoundingRig : EngineRig {
  SoundingRig()
  {
    engine.parameters.gainDecay = 0.1;
    engine.prepareBlock(120.0);
    engine.noteOn(1, 45, 0.0f, 0.7f);
    render(3 * 4096, 4096);
  }
};

} // namespace

TEST(EngineNoteEvents, ANoteAtOffsetKSoundsFromSampleK)
{
  for (size_t k : {1u, 100u, 300u, 511u}) {
    SCOPED_TRACE(k);
    // At offset k of a 512-sample block, against a block boundary at k with
    // the note at its start and the same boundaries after it.
    SoundingRig atOffset, atBoundary, without;
    std::vector<float> a, b, reference;
    append(a, renderBlock(atOffset.engine, 512, {{static_cast<int64_t>(k), true, 2, 64}}));
    append(b, renderBlock(atBoundary.engine, k, {}));
    append(b, renderBlock(atBoundary.engine, 512 - k, {{0, true, 2, 64}}));
    append(reference, renderBlock(without.engine, 512, {}));
    for (int i = 0; i < 6; ++i) {
      append(a, renderBlock(atOffset.engine, 512, {}));
      append(b, renderBlock(atBoundary.engine, 512, {}));
      // As long as the others: the samples right after k may lie past the
      // first block.
      append(reference, renderBlock(without.engine, 512, {}));
    }
    EXPECT_EQ(a, b);
    for (size_t i = 0; i < k; ++i) ASSERT_EQ(a[i], reference[i]) << "sample " << i << " before the note";
    // The note fades in over 1 ms from its first sample on.
    bool sounds = false;
    for (size_t i = k; i < k + 8; ++i) sounds = sounds || a[i] != reference[i];
    EXPECT_TRUE(sounds) << "the note sounds right after sample k";
  }
}

TEST(EngineNoteEvents, NoteOffsAndStealsActAtTheirOffsetToo)
{
  // A note-off at 200 and a 33rd note at 350 that steals: the same as
  // boundaries at 200 and 350.
  auto fillAll = [](SynthEngine& e) {
    e.parameters.gainAttack = 0.0;
    e.parameters.gainDecay = 0.2;
    e.prepareBlock(120.0);
    for (int i = 0; i < 32; ++i) e.noteOn(100 + i, static_cast<int16_t>(40 + i), 0.0f, 0.5f + i / 100.0f);
  };
  EngineRig split, whole;
  fillAll(split.engine);
  fillAll(whole.engine);
  split.render(3 * 4096, 4096);
  whole.render(3 * 4096, 4096);

  std::vector<float> a, b;
  append(a, renderBlock(whole.engine, 512, {{200, false, 103, 0}, {350, true, 999, 90}}));
  append(b, renderBlock(split.engine, 200, {}));
  append(b, renderBlock(split.engine, 150, {{0, false, 103, 0}}));
  append(b, renderBlock(split.engine, 162, {{0, true, 999, 90}}));
  EXPECT_TRUE(whole.engine.transitionBuffer().active);
  for (int i = 0; i < 4; ++i) {
    append(a, renderBlock(whole.engine, 512, {}));
    append(b, renderBlock(split.engine, 512, {}));
  }
  EXPECT_EQ(a, b);
}

TEST(EngineNoteEvents, OffsetsAreLimitedToTheBlock)
{
  // Each list of events renders exactly like the list of offsets it is
  // limited to.
  const struct {
    const char* what;
    std::vector<NoteEvent> given, limited;
  } cases[] = {
      {"an event before the one already played acts at the current position",
       {{300, true, 1, 60}, {100, true, 2, 67}},
       {{300, true, 1, 60}, {300, true, 2, 67}}},
      {"a negative offset acts at the start", {{-40, true, 1, 60}}, {{0, true, 1, 60}}},
      {"a negative offset later in the list acts where the block stands",
       {{128, true, 1, 60}, {-5, true, 2, 64}},
       {{128, true, 1, 60}, {128, true, 2, 64}}},
      {"an offset at the end acts before the last sample", {{512, true, 1, 60}}, {{511, true, 1, 60}}},
      {"an offset far past the end too", {{1000000, true, 1, 60}}, {{511, true, 1, 60}}},
      {"a note-off past the end releases before the last sample",
       {{10, true, 1, 60}, {700, false, 1, 60}},
       {{10, true, 1, 60}, {511, false, 1, 60}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SoundingRig given, limited;
    std::vector<float> a = renderBlock(given.engine, 512, c.given);
    std::vector<float> b = renderBlock(limited.engine, 512, c.limited);
    for (int i = 0; i < 4; ++i) {
      append(a, renderBlock(given.engine, 512, {}));
      append(b, renderBlock(limited.engine, 512, {}));
    }
    EXPECT_EQ(a, b);
  }
}

TEST(EngineNoteEvents, EventsAtOffsetZeroActBeforeTheBlocksRefresh)
{
  // The refresh of the gain envelopes at the block's first sample reaches a
  // note started at offset 0, exactly as a note started before process.
  EngineRig pieces, whole;
  for (EngineRig* rig : {&pieces, &whole}) rig->engine.parameters.gainSustain = 0.9;
  std::vector<float> a = renderBlock(pieces.engine, 512, {{0, true, 1, 60}, {0, true, 2, 67}, {-3, true, 3, 72}});
  std::vector<float> b(512), right(512);
  whole.engine.prepareBlock(120.0);
  whole.engine.noteOn(1, 60, 0.0f, 0.8f);
  whole.engine.noteOn(2, 67, 0.0f, 0.8f);
  whole.engine.noteOn(3, 72, 0.0f, 0.8f);
  whole.engine.process(512, b.data(), right.data());
  EXPECT_EQ(a, b);
}

TEST(EngineNoteEvents, ANoteOffNeverWakesAVoiceThatHasEnded)
{
  EngineRig rig;
  rig.engine.parameters.gainRelease = 0.0;
  rig.engine.prepareBlock(120.0);
  rig.engine.noteOn(7, 60, 0.0f, 1.0f);
  rig.render(2048);
  rig.engine.noteOff(7, 60);
  rig.render(8192);
  ASSERT_EQ(rig.engine.voiceView(0).state, Voice::State::free);
  for (int repeat = 0; repeat < 3; ++repeat) {
    rig.engine.noteOff(7, 60);
    EXPECT_EQ(rig.engine.voiceView(0).state, Voice::State::free);
    const auto out = rig.render(4096);
    EXPECT_LT(enginetest::peak(out), enginetest::silence) << "note-off " << repeat;
  }
}

TEST(EngineNoteEvents, ANoteOffSkipsAnEndedVoiceForASoundingOneWithTheSameId)
{
  // A host reusing id 5 while it still sounds in slot 1: the new note takes
  // the free slot 0, ends there, and a further note-off for 5 is for slot 1.
  EngineRig rig;
  rig.engine.parameters.gainRelease = 0.0;
  rig.engine.prepareBlock(120.0);
  rig.engine.noteOn(9, 60, 0.0f, 1.0f);
  rig.engine.noteOn(5, 64, 0.0f, 1.0f);
  rig.render(1024);
  rig.engine.noteOff(9, 60);
  rig.render(8192);
  ASSERT_EQ(rig.engine.voiceView(0).state, Voice::State::free);
  rig.engine.noteOn(5, 72, 0.0f, 1.0f);
  ASSERT_EQ(rig.engine.voiceView(0).noteId, 5);
  ASSERT_EQ(rig.engine.voiceView(1).noteId, 5);
  rig.render(512);
  rig.engine.noteOff(5, 72);
  rig.render(8192);
  ASSERT_EQ(rig.engine.voiceView(0).state, Voice::State::free);
  ASSERT_EQ(rig.engine.voiceView(1).state, Voice::State::held);
  rig.engine.noteOff(5, 64);
  EXPECT_EQ(rig.engine.voiceView(0).state, Voice::State::free);
  EXPECT_EQ(rig.engine.voiceView(1).state, Voice::State::released);
}

namespace {

// One step of a script of note events: a note-on or note-off of key A or
// B, the pedal, or a render of some milliseconds.
enum class Step { onA, onB, offA, offB, pedalDown, pedalUp, wait };

} // namespace

TEST(EngineNoteEvents, AKeyStruckAgainWhileItSoundsEndsWithItsNoteOffs)
{
  // A free slot before the slot that holds key B's note gives B a second
  // voice with the same id; each note-off must end one of them. Ids as hosts
  // without note ids get them (channel and pitch), or reused by the host.
  using S = Step;
  const std::vector<std::vector<Step>> scripts = {
      {S::onA, S::onB, S::offA, S::wait, S::onB, S::offB, S::offB},
      {S::onA, S::onB, S::offA, S::wait, S::onB, S::offB, S::wait, S::offB},
      {S::onA, S::onB, S::offA, S::wait, S::onB, S::wait, S::offB, S::offB},
      {S::onA, S::onB, S::offA, S::wait, S::onB, S::onB, S::offB, S::offB},
      {S::onA, S::onB, S::offA, S::wait, S::pedalDown, S::onB, S::offB, S::offB, S::wait, S::pedalUp},
  };
  for (int32_t idA : {-2 - 50, 11}) {
    const int32_t idB = idA < 0 ? -2 - 60 : 11; // a reused id: A's again
    for (size_t n = 0; n < scripts.size(); ++n) {
      SCOPED_TRACE(::testing::Message() << "script " << n << (idA < 0 ? ", ids from pitch" : ", one reused id"));
      EngineRig rig(48000.0);
      rig.engine.parameters.gainRelease = 0.3; // 80 ms
      rig.render(512);
      for (Step step : scripts[n]) {
        switch (step) {
          case S::onA: rig.engine.noteOn(idA, 50, 0.0f, 0.8f); break;
          case S::onB: rig.engine.noteOn(idB, 60, 0.0f, 0.8f); break;
          case S::offA: rig.engine.noteOff(idA, 50); break;
          case S::offB: rig.engine.noteOff(idB, 60); break;
          case S::pedalDown:
            rig.engine.parameters.sustainPedal = 1;
            rig.render(64);
            break;
          case S::pedalUp:
            rig.engine.parameters.sustainPedal = 0;
            rig.render(64);
            break;
          case S::wait: rig.render(24000); break;
        }
      }
      rig.render(6 * 48000);
      for (size_t slot = 0; slot < SynthEngine::voiceCount; ++slot)
        EXPECT_EQ(rig.engine.voiceView(slot).state, Voice::State::free) << "slot " << slot;
      EXPECT_LT(enginetest::peak(rig.render(4800)), enginetest::silence);
    }
  }
}

TEST(EngineNoteEvents, ARepeatedNoteOffLeavesTheReleaseAsItIs)
{
  // A second note-off used to restart a release from the sustain level:
  // a bump in the fade.
  std::vector<float> once, twice;
  for (auto* out : {&once, &twice}) {
    EngineRig rig(48000.0);
    rig.engine.parameters.gainRelease = 0.5;
    rig.render(512);
    rig.engine.noteOn(3, 57, 0.0f, 0.8f);
    rig.render(9600);
    rig.engine.noteOff(3, 57);
    append(*out, rig.render(4800));
    if (out == &twice) rig.engine.noteOff(3, 57);
    append(*out, rig.render(48000));
  }
  EXPECT_EQ(once, twice);
}
