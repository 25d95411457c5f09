// SPDX-License-Identifier: GPL-3.0-or-later
#include "timeline.h"

#include <gtest/gtest.h>

namespace Zembrel {
namespace Render {
namespace {

// The tests build scores in memory and check how Timeline turns ticks into seconds, and seconds
// back into quarters, tempo and time signature. This helper makes a score that counts ticks per
// quarter note; a test then adds signatures or switches to time code before it constructs the
// Timeline. Tempos are pairs of a tick and the microseconds per quarter from there on, so 400000
// means 0.4 s per quarter, or 150 bpm.
Score metricalScore(uint32_t ticksPerQuarter, std::vector<TempoChange> tempos)
{
  Score score;
  score.timeBase.ticksPerQuarter = ticksPerQuarter;
  score.tempoMap = std::move(tempos);
  return score;
}

TEST(Timeline, WithoutTempoEventsPlaysAt120BeatsPerMinute)
{
  const Timeline timeline(metricalScore(480, {}));
  EXPECT_DOUBLE_EQ(timeline.secondsAt(0), 0.0);
  EXPECT_DOUBLE_EQ(timeline.secondsAt(480), 0.5);
  EXPECT_DOUBLE_EQ(timeline.secondsAt(4800), 5.0);
  EXPECT_DOUBLE_EQ(timeline.tempoAt(3.0), 120.0);
  EXPECT_DOUBLE_EQ(timeline.quartersAt(1.25), 2.5);
}

TEST(Timeline, TempoChangesApplyFromTheirTickOn)
{
  // 96 ticks per quarter: 150 bpm (0.4 s per quarter) for two quarters,
  // then 60 bpm (1 s per quarter).
  const Timeline timeline(metricalScore(96, {{0, 400000}, {192, 1000000}}));

  struct Case {
    uint64_t tick;
    double seconds;
  };
  // Tick 240 lies 48 ticks, half a quarter, past the change at 192: 0.8 s + 0.5 * 1 s = 1.3 s.
  // Tick 384 lies two quarters past it: 0.8 s + 2 s = 2.8 s.
  const Case cases[] = {{96, 0.4}, {192, 0.8}, {240, 1.3}, {384, 2.8}};
  for (const Case& c : cases) EXPECT_NEAR(timeline.secondsAt(c.tick), c.seconds, 1e-12) << "tick " << c.tick;

  EXPECT_NEAR(timeline.tempoAt(0.5), 150.0, 1e-9);
  // The change at tick 192 falls at 0.8 s, and that very moment already has the new tempo.
  EXPECT_NEAR(timeline.tempoAt(0.8), 60.0, 1e-9);
  EXPECT_NEAR(timeline.tempoAt(10.0), 60.0, 1e-9);
  EXPECT_NEAR(timeline.quartersAt(0.8), 2.0, 1e-12);
  EXPECT_NEAR(timeline.quartersAt(1.8), 3.0, 1e-12);
}

TEST(Timeline, TempoChangeAtTickZeroReplacesTheDefault)
{
  const Timeline timeline(metricalScore(480, {{0, 1000000}}));
  EXPECT_DOUBLE_EQ(timeline.secondsAt(480), 1.0);
}

TEST(Timeline, TimeCodeFilesCountTicksPerSecond)
{
  Score score;
  score.timeBase.metrical = false;
  score.timeBase.ticksPerSecond = 1000.0;
  score.tempoMap.push_back({0, 250000}); // ignored: time code has no tempo
  const Timeline timeline(score);
  EXPECT_DOUBLE_EQ(timeline.secondsAt(2500), 2.5);
}

TEST(Timeline, TimeSignatureInEffectAtATime)
{
  Score score = metricalScore(480, {});
  score.timeSignatures = {{0, 3, 4}, {960, 6, 8}};
  const Timeline timeline(score);
  EXPECT_EQ(timeline.timeSignatureAt(0.5).numerator, 3);
  // Tick 960 is two quarters at 0.5 s each, so 6/8 starts at exactly 1.0 s, the boundary included.
  EXPECT_EQ(timeline.timeSignatureAt(1.0).numerator, 6);
  EXPECT_EQ(timeline.timeSignatureAt(1.0).denominator, 8);
  EXPECT_EQ(Timeline(metricalScore(480, {})).timeSignatureAt(1.0).numerator, 4);
}

} // namespace
} // namespace Render
} // namespace Zembrel
