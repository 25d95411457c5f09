// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "score.h"

#include <cstdint>
#include <vector>

namespace Zembrel {
namespace Render {

// Turns score ticks into seconds through the tempo map, and answers what a
// host's transport reports at a point in time: tempo, position in quarter
// notes and time signature.
class Timeline {
public:
  explicit Timeline(const Score& score);

  double secondsAt(uint64_t tick) const;

  // Beats per minute in effect at a time in seconds.
  double tempoAt(double seconds) const;

  // Musical position in quarter notes at a time in seconds.
  double quartersAt(double seconds) const;

  TimeSignature timeSignatureAt(double seconds) const;

private:
  struct Segment {
    uint64_t tick;
    double seconds;  // at tick
    double quarters; // at tick
    double secondsPerTick;
  };

  const Segment& segmentAtSeconds(double seconds) const;

  TimeBase timeBase;
  std::vector<Segment> segments; // sorted; the first starts at tick 0
  std::vector<TimeSignature> signatures;
};

} // namespace Render
} // namespace Zembrel
