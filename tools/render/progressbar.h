// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdio>

namespace Zembrel {
namespace Render {

// A one-line progress display on a terminal. It stays hidden for the first
// second, so quick renders print nothing, and redraws at most ten times a
// second.
class ProgressBar {
public:
  // musicSeconds: the length up to the end of the music, the part whose
  // length is known in advance. enabled: false draws nothing at all.
  ProgressBar(std::FILE* terminal, double musicSeconds, bool enabled);

  void update(double renderedSeconds);

  // Removes the bar from the line.
  void finish();

private:
  using Clock = std::chrono::steady_clock;

  std::FILE* terminal;
  double musicSeconds;
  bool enabled;
  bool shown = false;
  Clock::time_point started;
  Clock::time_point lastDrawn;
};

} // namespace Render
} // namespace Zembrel
