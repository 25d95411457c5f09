// SPDX-License-Identifier: GPL-3.0-or-later
#include "timeline.h"

#include <algorithm>

namespace Zembrel {
namespace Render {

namespace {

// Converts between ticks, seconds and quarter notes with a list of segments, each of constant
// tempo. The constructor walks the tempo map once and stores the time and musical position at
// which each segment starts. Queries then find the segment by binary search and interpolate from
// its start. Time-code scores get a single segment, and their tempo and quarter position come from
// the constant instead.
constexpr uint32_t defaultMicrosecondsPerQuarter = 500000; // 120 beats per minute

} // namespace

Timeline::Timeline(const Score& score) : timeBase(score.timeBase), signatures(score.timeSignatures)
{
  if (!timeBase.metrical) {
    // Time-code files run at a fixed number of ticks per second; the tempo
    // they report to the plug-in is the SMF default.
    const double secondsPerTick = 1.0 / timeBase.ticksPerSecond;
    segments.push_back({0, 0.0, 0.0, secondsPerTick});
    return;
  }
  const double ticksPerQuarter = timeBase.ticksPerQuarter;
  auto secondsPerTickFor = [&](uint32_t microsecondsPerQuarter) {
    return microsecondsPerQuarter * 1e-6 / ticksPerQuarter;
  };
  // The default tempo holds until the first change, and guarantees that a segment starts at tick
  // 0.
  segments.push_back({0, 0.0, 0.0, secondsPerTickFor(defaultMicrosecondsPerQuarter)});
  for (const TempoChange& change : score.tempoMap) {
    const Segment& last = segments.back();
    // Needs the tempo map sorted by tick, as the unsigned difference would wrap otherwise.
    const double ticks = double(change.tick - last.tick);
    // With 480 ticks per quarter, a change at tick 960 after the default tempo starts at 1.0
    // seconds and 2.0 quarters.
    const Segment next {change.tick, last.seconds + ticks * last.secondsPerTick,
                        last.quarters + ticks / ticksPerQuarter, secondsPerTickFor(change.microsecondsPerQuarter)};
    // The last change at a tick wins, and a change at tick 0 replaces the default segment. Segment
    // ticks thus stay strictly increasing.
    if (change.tick == last.tick)
      segments.back() = next;
    else
      segments.push_back(next);
  }
}

double Timeline::secondsAt(uint64_t tick) const
{
  auto after = std::upper_bound(segments.begin(), segments.end(), tick,
                                [](uint64_t t, const Segment& segment) { return t < segment.tick; });
  // There is always a segment before after, because the first one starts at tick 0.
  const Segment& segment = *(after - 1);
  return segment.seconds + double(tick - segment.tick) * segment.secondsPerTick;
}

const Timeline::Segment& Timeline::segmentAtSeconds(double seconds) const
{
  auto after = std::upper_bound(segments.begin(), segments.end(), seconds,
                                [](double s, const Segment& segment) { return s < segment.seconds; });
  // A time before 0 falls to the first segment, whose tempo is extended backwards.
  return after == segments.begin() ? segments.front() : *(after - 1);
}

double Timeline::tempoAt(double seconds) const
{
  if (!timeBase.metrical) return 60e6 / defaultMicrosecondsPerQuarter;
  const Segment& segment = segmentAtSeconds(seconds);
  return 60.0 / (segment.secondsPerTick * timeBase.ticksPerQuarter);
}

double Timeline::quartersAt(double seconds) const
{
  if (!timeBase.metrical) return seconds * (60e6 / defaultMicrosecondsPerQuarter) / 60.0;
  const Segment& segment = segmentAtSeconds(seconds);
  const double ticks = (seconds - segment.seconds) / segment.secondsPerTick;
  return segment.quarters + ticks / timeBase.ticksPerQuarter;
}

TimeSignature Timeline::timeSignatureAt(double seconds) const
{
  // Before the first signature 4/4 applies; of several at one tick the last counts.
  TimeSignature current;
  for (const TimeSignature& signature : signatures) {
    if (secondsAt(signature.tick) > seconds) break;
    current = signature;
  }
  return current;
}

} // namespace Render
} // namespace Zembrel
