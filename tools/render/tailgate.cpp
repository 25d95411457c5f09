// SPDX-License-Identifier: GPL-3.0-or-later
#include "tailgate.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Zembrel {
namespace Render {

// Passes stereo blocks to the sink and finds the end of the release tail while they stream by.
// push sends music straight on, but holds quiet tail frames back until a loud frame shows that the
// tail goes on. Call close after the last push, since it settles whether frames still held are
// written or dropped.
TailGate::TailGate(int64_t musicEndFrame, int64_t maxTailFrames, int64_t quietFrames, float threshold, Sink sink)
  : musicEnd(musicEndFrame)
  , maxTail(std::max<int64_t>(0, maxTailFrames))
  , quietNeeded(std::max<int64_t>(1, quietFrames))
  , threshold(threshold)
  , sink(std::move(sink))
{
  finished = musicEnd <= 0 && maxTail == 0;
  endedByLimit = finished;
}

void TailGate::push(const float* left, const float* right, size_t frames)
{
  if (finished) return;
  size_t offset = 0;
  if (position < musicEnd) {
    // A block may straddle the end of the music: with 30 music frames left, a block of 64 gives 30
    // here and 34 to the tail.
    const size_t music = size_t(std::min<int64_t>(int64_t(frames), musicEnd - position));
    sink(left, right, music);
    offset = music;
    position += int64_t(music);
  }
  const int64_t tailSoFar = position - musicEnd;
  const size_t tail = size_t(std::min<int64_t>(int64_t(frames - offset), maxTail - tailSoFar));
  left += offset;
  right += offset;

  size_t loudEnd = 0; // one past the last loud frame
  for (size_t i = tail; i > 0; --i) {
    if (std::fabs(left[i - 1]) >= threshold || std::fabs(right[i - 1]) >= threshold) {
      loudEnd = i;
      break;
    }
  }
  // Held frames came earlier, so they must reach the sink before this block's.
  if (loudEnd > 0) {
    release();
    sink(left, right, loudEnd);
  }
  holdBack(left + loudEnd, right + loudEnd, tail - loudEnd);
  position += int64_t(tail);

  // Tested before the quiet stretch, so that when both are reached in one block the limit wins and
  // close keeps the held frames.
  if (position - musicEnd >= maxTail) {
    finished = true;
    endedByLimit = true;
  } else if (int64_t(heldLeft.size()) >= quietNeeded) {
    finished = true;
  }
}

void TailGate::close()
{
  if (endedByLimit) release();
  heldLeft.clear();
  heldRight.clear();
  finished = true;
}

void TailGate::holdBack(const float* left, const float* right, size_t frames)
{
  heldLeft.insert(heldLeft.end(), left, left + frames);
  heldRight.insert(heldRight.end(), right, right + frames);
}

void TailGate::release()
{
  if (!heldLeft.empty()) sink(heldLeft.data(), heldRight.data(), heldLeft.size());
  heldLeft.clear();
  heldRight.clear();
}

} // namespace Render
} // namespace Zembrel
