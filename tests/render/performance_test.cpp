// SPDX-License-Identifier: GPL-3.0-or-later
#include "performance.h"

#include <gtest/gtest.h>

namespace Zembrel {
namespace Render {
namespace {

using Kind = HostEvent::Kind;

// Builds the note events from which the tests compose small scores. Each score goes through
// schedulePerformance, and the tests then check the order, sample positions, note ids and
// normalized values of the resulting host events. Ticks become samples through the sample rate,
// and most tests pick 960 Hz so that one tick is one sample.
ScoreEvent note(ScoreEvent::Kind kind, uint64_t tick, uint8_t pitch, uint8_t channel = 0, uint8_t velocity = 100)
{
  ScoreEvent event;
  event.kind = kind;
  event.tick = tick;
  event.data1 = pitch;
  event.data2 = velocity;
  event.channel = channel;
  return event;
}

ScoreEvent on(uint64_t tick, uint8_t pitch, uint8_t channel = 0)
{
  return note(ScoreEvent::Kind::noteOn, tick, pitch, channel);
}
// Velocity is 0 here, so a release never carries the default 100 of a note-on.
ScoreEvent off(uint64_t tick, uint8_t pitch, uint8_t channel = 0)
{
  return note(ScoreEvent::Kind::noteOff, tick, pitch, channel, 0);
}

ScoreEvent controller(uint64_t tick, uint8_t number, uint8_t value, uint8_t channel = 0)
{
  ScoreEvent event;
  event.kind = ScoreEvent::Kind::controlChange;
  event.tick = tick;
  event.data1 = number;
  event.data2 = value;
  event.channel = channel;
  return event;
}

// 480 ticks per quarter at 120 bpm: 960 ticks per second.
Score scoreOf(std::vector<ScoreEvent> events, uint64_t endTick = 0)
{
  // No tempo is set, so the sample positions the tests expect rest on the defaults of Score. With
  // endTick left at 0, the end comes from the last event.
  Score score;
  score.events.assign(events.begin(), events.end());
  score.endTick = endTick;
  return score;
}

TEST(Performance, EventsLandOnTheirSample)
{
  // At 48000 Hz a tick is 50 samples, so tick 96 lands on 4800 and tick 1920 on 96000.
  const Performance performance =
      schedulePerformance(scoreOf({on(0, 60), on(96, 64), off(960, 60), off(1920, 64)}), 48000);
  ASSERT_EQ(performance.events.size(), 4u);
  const int64_t samples[] = {0, 4800, 48000, 96000};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(performance.events[i].sample, samples[i]) << i;
  // endTick is 0 here, so the note-off at tick 1920 sets the end.
  EXPECT_EQ(performance.endSample, 96000);
  EXPECT_EQ(performance.noteCount, 2u);
  EXPECT_FLOAT_EQ(performance.events[0].velocity(), 100.0f / 127.0f);
}

TEST(Performance, OverlappingNotesOfOnePitchGetTheirOwnIdsAndEndOldestFirst)
{
  // Both notes share pitch and channel, so the id is what tells the host which one a note-off
  // ends. The release at tick 20 must carry the id of the note begun at tick 0.
  const Performance performance = schedulePerformance(scoreOf({on(0, 60), on(10, 60), off(20, 60), off(30, 60)}), 960);
  ASSERT_EQ(performance.events.size(), 4u);
  const int32_t first = performance.events[0].noteId;
  const int32_t second = performance.events[1].noteId;
  EXPECT_NE(first, second);
  EXPECT_EQ(performance.events[2].kind, Kind::noteOff);
  EXPECT_EQ(performance.events[2].noteId, first);
  EXPECT_EQ(performance.events[3].noteId, second);
}

TEST(Performance, SamePitchOnAnotherChannelIsAnotherNote)
{
  // The note-off on channel 1 must skip the older note of the same pitch on channel 0.
  const Performance performance = schedulePerformance(scoreOf({on(0, 60, 0), on(0, 60, 1), off(10, 60, 1)}, 10), 960);
  ASSERT_EQ(performance.events.size(), 4u);
  EXPECT_EQ(performance.events[2].noteId, performance.events[1].noteId);
  // The note of channel 0 is still held and ends with the music.
  EXPECT_EQ(performance.events[3].noteId, performance.events[0].noteId);
  // Both releases fall on sample 10; the written note-off comes before the one added at the end.
  EXPECT_EQ(performance.events[3].sample, 10);
}

TEST(Performance, NoteOffWithoutSoundingNoteIsDropped)
{
  // The note-off at tick 0 has no note before it, and the one at tick 30 finds its note already
  // ended at 20. Neither reaches the host.
  const Performance performance = schedulePerformance(scoreOf({off(0, 60), on(10, 62), off(20, 62), off(30, 62)}), 960);
  ASSERT_EQ(performance.events.size(), 2u);
  EXPECT_EQ(performance.events[0].kind, Kind::noteOn);
  EXPECT_EQ(performance.events[1].kind, Kind::noteOff);
  EXPECT_EQ(performance.endSample, 30); // the dropped note-off still marks the end
}

TEST(Performance, NotesStillHeldAtTheEndAreReleasedThere)
{
  // endTick lies well past the last event at tick 100, so the releases must land on 960 and not on
  // 100.
  const Performance performance = schedulePerformance(scoreOf({on(0, 60), on(100, 64)}, 960), 960);
  ASSERT_EQ(performance.events.size(), 4u);
  for (size_t i = 2; i < 4; ++i) {
    EXPECT_EQ(performance.events[i].kind, Kind::noteOff);
    EXPECT_EQ(performance.events[i].sample, 960);
  }
  EXPECT_EQ(performance.endSample, 960);
}

TEST(Performance, AllNotesOffReleasesOnlyItsChannel)
{
  // In MIDI, controller 120 is All Sound Off and 123 is All Notes Off; both must release the held
  // notes of their channel.
  for (uint8_t number : {uint8_t(120), uint8_t(123)}) {
    SCOPED_TRACE(int(number));
    const Performance performance = schedulePerformance(
        scoreOf({on(0, 60, 0), on(0, 64, 0), on(0, 67, 5), controller(50, number, 0, 0)}, 100), 960);
    // Three note-ons, the controller itself, two note-offs at tick 50 and
    // the channel-5 note at the end.
    ASSERT_EQ(performance.events.size(), 7u);
    // The controller is passed on as well, ahead of the note-offs it causes at the same sample.
    EXPECT_EQ(performance.events[3].kind, Kind::controller);
    for (size_t i = 4; i < 6; ++i) {
      EXPECT_EQ(performance.events[i].kind, Kind::noteOff);
      EXPECT_EQ(performance.events[i].sample, 50);
      EXPECT_EQ(performance.events[i].channel, 0);
    }
    EXPECT_EQ(performance.events[6].channel, 5);
    EXPECT_EQ(performance.events[6].sample, 100);
  }
}

TEST(Performance, ControllerValuesAreNormalized)
{
  ScoreEvent bend;
  bend.kind = ScoreEvent::Kind::pitchBend;
  // 16383 is the top of the 14-bit bend range, so it must map to 1.0, just as 127 does for a 7-bit
  // value.
  bend.bend = 16383;
  ScoreEvent pressure;
  pressure.kind = ScoreEvent::Kind::channelPressure;
  pressure.data1 = 127;
  const Performance performance =
      schedulePerformance(scoreOf({controller(0, 7, 127), controller(0, 11, 0), bend, pressure}), 960);

  ASSERT_EQ(performance.events.size(), 4u);
  EXPECT_EQ(performance.events[0].controller(), 7);
  EXPECT_DOUBLE_EQ(performance.events[0].value(), 1.0);
  EXPECT_EQ(performance.events[1].controller(), 11);
  EXPECT_DOUBLE_EQ(performance.events[1].value(), 0.0);
  // Pitch bend and channel pressure travel as controller events too, told apart from numbered
  // controllers by these constants.
  EXPECT_EQ(performance.events[2].controller(), pitchBendController);
  EXPECT_DOUBLE_EQ(performance.events[2].value(), 1.0);
  EXPECT_EQ(performance.events[3].controller(), channelPressureController);
  EXPECT_DOUBLE_EQ(performance.events[3].value(), 1.0);
  // Controller events don't add to the note count, even though four events were scheduled.
  EXPECT_EQ(performance.noteCount, 0u);
}

} // namespace
} // namespace Render
} // namespace Zembrel
