// SPDX-License-Identifier: GPL-3.0-or-later
#include "blocknotes.h"

#include <gtest/gtest.h>

#include <vector>

namespace Zembrel {
namespace Render {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

HostEvent note(HostEvent::Kind kind, int64_t sample, int16_t pitch, uint8_t velocity, int32_t id)
{
  HostEvent event;
  event.kind = kind;
  event.sample = sample;
  event.data = uint16_t(pitch << 7 | velocity);
  event.noteId = id;
  event.channel = 2;
  return event;
}

HostEvent controller(int64_t sample)
{
  HostEvent event;
  event.kind = HostEvent::Kind::controller;
  event.sample = sample;
  return event;
}

// The notes a block lists, in order, whether they lie in one run of the
// performance or with controllers between them; each as the host's event
// at its offset in the block.
TEST(BlockNotes, ListsTheBlocksNotesInOrderAsTheHostsEvents)
{
  Performance performance;
  performance.events = {note(HostEvent::Kind::noteOn, 100, 60, 127, 1), note(HostEvent::Kind::noteOn, 100, 64, 64, 2),
                        controller(120), note(HostEvent::Kind::noteOff, 130, 60, 0, 1),
                        note(HostEvent::Kind::noteOn, 140, 67, 1, 3)};
  struct Case {
    const char* name;
    std::vector<size_t> positions;
  };
  const Case cases[] = {
      {"one run", {0, 1}},
      {"a controller between", {0, 1, 3, 4}},
      {"a run after the controller", {3, 4}},
      {"none", {}},
  };
  BlockNotes notes;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    notes.start(performance, 96);
    for (size_t position : c.positions) notes.add(position);
    ASSERT_EQ(notes.getEventCount(), int32(c.positions.size()));
    for (size_t k = 0; k < c.positions.size(); ++k) {
      const HostEvent& expected = performance.events[c.positions[k]];
      Event e {};
      ASSERT_EQ(notes.getEvent(int32(k), e), kResultOk);
      EXPECT_EQ(e.sampleOffset, expected.sample - 96);
      if (expected.kind == HostEvent::Kind::noteOn) {
        EXPECT_EQ(e.type, Event::kNoteOnEvent);
        EXPECT_EQ(e.noteOn.pitch, expected.pitch());
        EXPECT_EQ(e.noteOn.velocity, expected.velocity());
        EXPECT_EQ(e.noteOn.noteId, expected.noteId);
        EXPECT_EQ(e.noteOn.channel, 2);
      } else {
        EXPECT_EQ(e.type, Event::kNoteOffEvent);
        EXPECT_EQ(e.noteOff.noteId, expected.noteId);
      }
    }
    Event e {};
    EXPECT_EQ(notes.getEvent(int32(c.positions.size()), e), kResultFalse);
    EXPECT_EQ(notes.getEvent(-1, e), kResultFalse);
  }
  // A new block starts empty, in one run again.
  notes.start(performance, 128);
  notes.add(4);
  Event e {};
  ASSERT_EQ(notes.getEvent(0, e), kResultOk);
  EXPECT_EQ(e.noteOn.noteId, 3);
  EXPECT_EQ(e.sampleOffset, 12);
}

// The compact event keeps what the MIDI data says: pitch and velocity of
// notes, a controller's number and value, a bend's fourteen bits.
TEST(HostEvent, TakesSixteenBytesAndGivesBackTheMidiValues)
{
  const HostEvent on = note(HostEvent::Kind::noteOn, 5, 127, 127, 9);
  EXPECT_EQ(on.pitch(), 127);
  EXPECT_EQ(on.velocity(), 1.0f);
  EXPECT_EQ(note(HostEvent::Kind::noteOn, 5, 0, 100, 9).velocity(), 100.0f / 127.0f);
  HostEvent bend = controller(0);
  bend.noteId = pitchBendController;
  bend.data = 16383;
  EXPECT_EQ(bend.controller(), pitchBendController);
  EXPECT_EQ(bend.value(), 1.0);
  bend.data = 8192;
  EXPECT_EQ(bend.value(), 8192 / 16383.0);
  HostEvent volume = controller(0);
  volume.noteId = 7;
  volume.data = 64;
  EXPECT_EQ(volume.value(), 64 / 127.0);
}

} // namespace
} // namespace Render
} // namespace Zembrel
