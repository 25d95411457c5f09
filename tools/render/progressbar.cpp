// SPDX-License-Identifier: GPL-3.0-or-later
#include "progressbar.h"

#include <algorithm>
#include <string>

namespace Zembrel {
namespace Render {

namespace {

// Draws a text progress bar over a single terminal line, rate-limited by a steady clock. update
// can be called as often as the caller likes and decides itself whether to draw; finish erases
// what was drawn.
constexpr auto hiddenFor = std::chrono::seconds(1);
constexpr auto redrawEvery = std::chrono::milliseconds(100);
constexpr int barWidth = 30;

} // namespace

ProgressBar::ProgressBar(std::FILE* terminal, double musicSeconds, bool enabled)
  : terminal(terminal)
  , musicSeconds(musicSeconds)
  , enabled(enabled)
  , started(Clock::now())
{}

void ProgressBar::update(double renderedSeconds)
{
  if (!enabled) return;
  const Clock::time_point now = Clock::now();
  if (now - started < hiddenFor) return;
  // lastDrawn holds no time until the first draw, so shown is tested first.
  if (shown && now - lastDrawn < redrawEvery) return;
  lastDrawn = now;
  shown = true;

  const bool inTail = renderedSeconds >= musicSeconds;
  const double fraction = inTail || musicSeconds <= 0.0 ? 1.0 : renderedSeconds / musicSeconds;
  // Rounds down: 30 of 120 seconds is 0.25, or 7 of 30 marks.
  const int filled = std::clamp(int(fraction * barWidth), 0, barWidth);
  const std::string bar = std::string(size_t(filled), '#') + std::string(size_t(barWidth - filled), '-');
  if (inTail)
    std::fprintf(terminal, "\r[%s] %6.1f s, release tail\x1b[K", bar.c_str(), renderedSeconds);
  else
    std::fprintf(terminal, "\r[%s] %3d%% %6.1f of %.1f s\x1b[K", bar.c_str(), int(fraction * 100.0), renderedSeconds,
                 musicSeconds);
  // The line ends without a newline, so buffered output might otherwise not appear.
  std::fflush(terminal);
}

void ProgressBar::finish()
{
  // A bar that never appeared leaves the terminal untouched.
  if (!shown) return;
  std::fprintf(terminal, "\r\x1b[K");
  std::fflush(terminal);
  shown = false;
}

} // namespace Render
} // namespace Zembrel
