// SPDX-License-Identifier: GPL-3.0-or-later
#include "tailgate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace Zembrel {
namespace Render {
namespace {

// A signal of given loud and quiet stretches, and a gate that collects what
// it passes on.
struct Collected {
  std::vector<float> left;
  std::vector<float> right;
};

std::vector<float> signal(std::initializer_list<std::pair<size_t, float>> stretches)
{
  std::vector<float> samples;
  for (const auto& [length, value] : stretches) samples.insert(samples.end(), length, value);
  return samples;
}

// Feeds the signal in blocks until the gate is done; the signal is padded
// with silence, as a plug-in's output is after the last voice has ended.
Collected runGate(const std::vector<float>& samples, int64_t musicEnd, int64_t maxTail, int64_t quiet, size_t blockSize)
{
  Collected collected;
  TailGate gate(musicEnd, maxTail, quiet, 0.01f, [&](const float* left, const float* right, size_t frames) {
    collected.left.insert(collected.left.end(), left, left + frames);
    collected.right.insert(collected.right.end(), right, right + frames);
  });
  std::vector<float> block(blockSize);
  std::vector<float> other(blockSize);
  for (size_t start = 0; !gate.done(); start += blockSize) {
    for (size_t i = 0; i < blockSize; ++i) {
      block[i] = start + i < samples.size() ? samples[start + i] : 0.0f;
      other[i] = -block[i];
    }
    gate.push(block.data(), other.data(), blockSize);
    if (start > 1000000) break;
  }
  gate.close();
  return collected;
}

TEST(TailGate, EndsAfterTheLastLoudSampleOfTheTail)
{
  // Music to 100, then a tail that is loud to 130 and quiet afterwards.
  const std::vector<float> samples = signal({{130, 0.5f}, {20, 0.001f}});
  for (size_t blockSize : {1u, 7u, 64u, 512u}) {
    SCOPED_TRACE(blockSize);
    const Collected out = runGate(samples, 100, 10000, 50, blockSize);
    ASSERT_EQ(out.left.size(), 130u);
    EXPECT_EQ(out.left, std::vector<float>(samples.begin(), samples.begin() + 130));
    EXPECT_FLOAT_EQ(out.right[129], -0.5f);
  }
}

TEST(TailGate, AQuietGapShorterThanTheWindowDoesNotEndTheTail)
{
  const std::vector<float> samples = signal({{100, 0.5f}, {40, 0.0f}, {10, 0.2f}});
  const Collected out = runGate(samples, 100, 10000, 50, 16);
  ASSERT_EQ(out.left.size(), 150u);
  EXPECT_FLOAT_EQ(out.left[149], 0.2f);
}

TEST(TailGate, TheMusicIsKeptWholeEvenWhenSilent)
{
  const Collected out = runGate(signal({{10, 0.5f}}), 300, 10000, 50, 64);
  EXPECT_EQ(out.left.size(), 300u);
}

TEST(TailGate, ATailThatNeverFallsSilentIsCutAtItsLimit)
{
  const std::vector<float> samples = signal({{5000, 0.3f}});
  for (size_t blockSize : {1u, 100u, 333u}) {
    SCOPED_TRACE(blockSize);
    EXPECT_EQ(runGate(samples, 1000, 250, 50, blockSize).left.size(), 1250u);
  }
  // With its limit reached in the quiet part, the tail keeps its quiet end.
  EXPECT_EQ(runGate(signal({{1010, 0.3f}}), 1000, 30, 50, 8).left.size(), 1030u);
}

TEST(TailGate, NoTailAtAll)
{
  EXPECT_EQ(runGate(signal({{5000, 0.3f}}), 1000, 0, 50, 64).left.size(), 1000u);
  EXPECT_EQ(runGate(signal({{5000, 0.3f}}), 0, 0, 50, 64).left.size(), 0u);
}

TEST(TailGate, SilenceThresholdIsMinus90Decibels)
{
  EXPECT_NEAR(20.0 * std::log10(double(silenceThreshold)), -90.0, 1e-5);
}

} // namespace
} // namespace Render
} // namespace Zembrel
