// SPDX-License-Identifier: GPL-3.0-or-later
// Renders whose every sample was recorded from an earlier build: changes that
// must not alter the sound of what already worked are held against them.
//
// Each scenario starts with a silent 4096-sample block that sets the patch,
// so the smoothers have settled before the first note whichever way they
// start after activation; all note events sit at offset 0 of their block.

#include "testhost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace ZembrelTest {
namespace {

struct ScriptEvent {
  double seconds;
  enum Kind { on, off, change } kind;
  int32 id; // note id, or parameter id for a change
  int16 pitch;
  double value; // velocity, or normalized parameter value
};

// A patch with sync, FM, the modulation envelope, the LFO, a band-pass with
// feedback and the sine on oscillator 2; then a chord, a parameter ramp,
// releases and a re-struck id, and with `steals` a burst of notes that
// steals voices.
std::vector<ScriptEvent> busyScript(bool steals)
{
  std::vector<ScriptEvent> script = {
      {0.10, ScriptEvent::on, 1, 48, 0.9},      {0.10, ScriptEvent::on, 2, 55, 0.7},
      {0.10, ScriptEvent::on, 3, 60, 0.8},      {0.10, ScriptEvent::on, 4, 64, 0.6},
      {0.60, ScriptEvent::change, 27, 0, 0.35}, {0.65, ScriptEvent::change, 19, 0, 0.5},
      {0.80, ScriptEvent::off, 2, 55, 0.0},     {0.80, ScriptEvent::off, 3, 0, 0.0},
      {0.90, ScriptEvent::on, 1, 50, 1.0},      {1.10, ScriptEvent::off, 1, 50, 0.0},
  };
  // With the chord's four voices, 36 notes are more than the 32 voices.
  const int burst = steals ? 36 : 20;
  for (int n = 0; n < burst; ++n)
    script.push_back({0.30 + 0.004 * n, ScriptEvent::on, 100 + n, static_cast<int16>(30 + n), 0.5 + n / 100.0});
  for (int n = 0; n < burst; n += 2) script.push_back({1.00, ScriptEvent::off, 100 + n, 0, 0.0});
  return script;
}

const struct {
  ParamID id;
  double value;
} busyPatch[] = {
    {5, 1.0 / 3}, {4, 0.3},  {19, 0.2}, {18, 0.1},  {45, 0.3},  {44, 0.05}, {52, 0.1}, {49, 0.3}, {32, 0.5}, {33, 0.34},
    {29, 0.2},    {27, 0.6}, {28, 0.7}, {22, 0.02}, {25, 0.05}, {14, 1.0},  {42, 0.1}, {38, 0.7}, {26, 0.4},
};

// FNV-1a over the bit patterns of the samples.
uint64_t checksum(const std::vector<float>& samples)
{
  uint64_t hash = 1469598103934665603ull;
  for (float s : samples) {
    uint32_t bits = 0;
    std::memcpy(&bits, &s, sizeof bits);
    for (int b = 0; b < 4; ++b) {
      hash ^= (bits >> (8 * b)) & 0xffu;
      hash *= 1099511628211ull;
    }
  }
  return hash;
}

std::vector<float> renderScript(double rate, int32 blockSize, double seconds, bool steals)
{
  Processor processor(rate, 4096);
  Block warmUp(4096, rate);
  for (const auto& p : busyPatch) warmUp.change(p.id, p.value);
  warmUp.processWith(processor);
  EXPECT_FALSE(warmUp.left.anyNonZero());

  const auto script = busyScript(steals);
  std::vector<float> out;
  const int64_t total = static_cast<int64_t>(seconds * rate);
  for (int64_t start = 0; start < total; start += blockSize) {
    Block block(blockSize, rate);
    for (const ScriptEvent& e : script) {
      const int64_t at = static_cast<int64_t>(e.seconds * rate);
      if (at < start || at >= start + blockSize) continue;
      switch (e.kind) {
        case ScriptEvent::on: block.noteOn(e.id, e.pitch, static_cast<float>(e.value)); break;
        case ScriptEvent::off: block.noteOff(e.id, e.pitch); break;
        case ScriptEvent::change: block.change(static_cast<ParamID>(e.id), e.value); break;
      }
    }
    block.processWith(processor);
    EXPECT_EQ(block.left.samples(), block.right.samples());
    const auto s = block.left.samples();
    out.insert(out.end(), s.begin(), s.end());
  }
  return out;
}

TEST(RecordedRender, NotesAtBlockStartsSoundAsRecorded)
{
  // Recorded with the engine that computed its voices one by one and
  // rendered a steal's tail at once, with a tail that plays from a copy of
  // the stolen voice, whose slot starts the new note from the state it had at
  // the steal. Recorded again when attacks came to end at full level, notes
  // on free voices to start at their sustain level, stolen voices to fade in,
  // FM depths to follow the rate and the output to pass a DC blocker.
  const struct {
    double rate;
    int32 block;
    bool steals;
    uint64_t sum;
  } cases[] = {
      {48000.0, 256, false, 0x7b858b1d0faee446ull},  {44100.0, 32, false, 0xfef6a677c63e962eull},
      {96000.0, 1000, false, 0xbd0f61b7aef13513ull}, {48000.0, 256, true, 0x09646710961b8a1eull},
      {44100.0, 32, true, 0x0f71e82da88d46c9ull},    {96000.0, 1000, true, 0x6a1aefe7c2e8cd49ull},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.rate << " Hz, blocks of " << c.block << (c.steals ? ", steals" : ""));
    const auto out = renderScript(c.rate, c.block, 1.5, c.steals);
    float peak = 0.0f;
    for (float v : out) peak = std::max(peak, std::abs(v));
    ASSERT_GT(peak, 0.02f);
    EXPECT_EQ(checksum(out), c.sum) << std::hex << "0x" << checksum(out);
  }
}

} // namespace
} // namespace ZembrelTest
