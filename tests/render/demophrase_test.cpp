// SPDX-License-Identifier: GPL-3.0-or-later
#include "demophrase.h"
#include "performance.h"
#include "timeline.h"

#include <gtest/gtest.h>

#include <map>

namespace Zembrel {
namespace Render {
namespace {

TEST(DemoPhrase, LastsTenSecondsAndEveryNoteEndsInIt)
{
  const Score score = demoPhrase();
  const Timeline timeline(score);
  // The length is taken from endTick, not from the last note-off, and goes through the timeline's
  // conversion of ticks to seconds.
  EXPECT_DOUBLE_EQ(timeline.secondsAt(score.endTick), 10.0);

  // Note-ons minus note-offs for each pitch; a pitch not seen before starts at 0.
  std::map<int, int> sounding;
  for (const ScoreEvent& event : score.events) {
    ASSERT_LE(event.tick, score.endTick);
    if (event.kind == ScoreEvent::Kind::noteOn) ++sounding[event.data1];
    if (event.kind == ScoreEvent::Kind::noteOff) {
      // Relies on the order of the events: a note-off listed ahead of its note-on fails here even
      // if the totals would balance.
      ASSERT_GT(sounding[event.data1], 0) << "note-off without note-on, pitch " << int(event.data1);
      --sounding[event.data1];
    }
  }
  for (const auto& [pitch, count] : sounding) EXPECT_EQ(count, 0) << "pitch " << pitch << " never ends";
}

TEST(DemoPhrase, HasChordsAMelodyAndANoteHeldThroughout)
{
  const Score score = demoPhrase();
  std::map<uint64_t, int> onsetsAtTick;
  // Holds the latest onset of each pitch, so a length is measured from the last note-on before the
  // note-off.
  std::map<int, uint64_t> startOf;
  uint64_t longest = 0;
  int melodyNotes = 0;
  for (const ScoreEvent& event : score.events) {
    if (event.kind == ScoreEvent::Kind::noteOn) {
      ++onsetsAtTick[event.tick];
      startOf[event.data1] = event.tick;
      // The melody is told apart by pitch alone: any onset at 72 or higher counts.
      if (event.data1 >= 72) ++melodyNotes;
    } else if (event.kind == ScoreEvent::Kind::noteOff) {
      longest = std::max(longest, event.tick - startOf[event.data1]);
    }
  }
  int chordOnsets = 0;
  for (const auto& [tick, count] : onsetsAtTick)
    if (count >= 3) ++chordOnsets;
  EXPECT_GE(chordOnsets, 8);
  EXPECT_GE(melodyNotes, 16);
  // Since no event lies after endTick, this length is reached only by a note that starts at tick 0
  // and stops at endTick.
  EXPECT_EQ(longest, score.endTick); // the held note spans the phrase
}

TEST(DemoPhrase, NeverNeedsMoreVoicesThanThePlugInHas)
{
  const Performance performance = schedulePerformance(demoPhrase(), 44100);
  int sounding = 0;
  int most = 0;
  for (const HostEvent& event : performance.events) {
    // Controllers count 0. Where a note-off and a note-on share a sample, their order in the list
    // decides whether both notes count at once.
    sounding += event.kind == HostEvent::Kind::noteOn ? 1 : event.kind == HostEvent::Kind::noteOff ? -1 : 0;
    most = std::max(most, sounding);
  }
  EXPECT_EQ(sounding, 0);
  EXPECT_LE(most, 32);
}

} // namespace
} // namespace Render
} // namespace Zembrel
