// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace Zembrel {
namespace Render {

// Decides where the render ends. Everything up to the end of the music is
// passed on; after it, the release tail is passed on up to its last sample
// at or above the silence threshold. Rendering stops once the tail has been
// below the threshold for a stretch of quietFrames, or when it has lasted
// maxTailFrames; in the first case the quiet frames are dropped, in the
// second the output is exactly musicEnd + maxTailFrames long.
class TailGate {
public:
  using Sink = std::function<void(const float* left, const float* right, size_t frames)>;

  TailGate(int64_t musicEndFrame, int64_t maxTailFrames, int64_t quietFrames, float threshold, Sink sink);

  // The next rendered frames, in order.
  void push(const float* left, const float* right, size_t frames);

  // True when no more frames are wanted.
  bool done() const { return finished; }

  // Ends the output: passes on what the length limit keeps.
  void close();

private:
  void holdBack(const float* left, const float* right, size_t frames);
  void release();

  int64_t musicEnd;
  int64_t maxTail;
  int64_t quietNeeded;
  float threshold;
  Sink sink;
  int64_t position = 0;
  bool finished = false;
  bool endedByLimit = false;
  std::vector<float> heldLeft;
  std::vector<float> heldRight;
};

// -90 dBFS, below which the tail counts as silence.
constexpr float silenceThreshold = 3.1622776e-5f;

} // namespace Render
} // namespace Zembrel
