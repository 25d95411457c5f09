// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

namespace Zembrel {
namespace Render {

// A musical event at a position in ticks. Only what a synthesizer host acts
// on is kept: notes, controllers, pitch bend and channel pressure.
struct ScoreEvent {
  enum class Kind : uint8_t { noteOn, noteOff, controlChange, pitchBend, channelPressure };

  uint64_t tick = 0;
  Kind kind = Kind::noteOn;
  uint8_t channel = 0; // 0..15
  // noteOn/noteOff: pitch and velocity (0..127); controlChange: controller
  // number and value (0..127); channelPressure: value in data1.
  uint8_t data1 = 0;
  uint8_t data2 = 0;
  uint16_t bend = 8192; // pitchBend only: 0..16383, 8192 is the centre
};

struct TempoChange {
  uint64_t tick = 0;
  uint32_t microsecondsPerQuarter = 500000; // 120 beats per minute
};

struct TimeSignature {
  uint64_t tick = 0;
  uint8_t numerator = 4;
  uint8_t denominator = 4;
};

// How ticks turn into time. Metrical files count ticks per quarter note and
// follow the tempo map; time-code files count a fixed number of ticks per
// second and have no tempo.
struct TimeBase {
  bool metrical = true;
  uint32_t ticksPerQuarter = 480;
  double ticksPerSecond = 0.0; // time-code files only
};

// A whole piece, with the events of all tracks merged in time order (events
// at the same tick keep their track order, then their order in the track).
// The events lie in blocks of a deque, so that a long score never needs
// room for all of it twice: read in without a copy, and given up block by
// block as the performance is scheduled from it (takePerformance).
struct Score {
  TimeBase timeBase;
  std::vector<TempoChange> tempoMap;         // sorted by tick
  std::vector<TimeSignature> timeSignatures; // sorted by tick
  std::deque<ScoreEvent> events;             // sorted by tick
  uint64_t endTick = 0;                      // the latest end-of-track, or the last event
};

} // namespace Render
} // namespace Zembrel
