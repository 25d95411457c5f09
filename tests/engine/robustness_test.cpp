// SPDX-License-Identifier: GPL-3.0-or-later
#include "enginetesting.h"
#include "parameter/parameterconversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using namespace Steinberg::Synth;

namespace {

// Random parameter values and random notes for a few seconds: every output
// sample must stay finite.
void renderRandomly(double rate, uint32_t seed, bool hostileValues)
{
  SynthEngine engine;
  engine.setup(rate);
  // The mt19937 sequence is fixed by its seed, so a failure reported with its rate and seed can be
  // replayed; the draws below must keep their order for that to hold.
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  // Both bounds of uniform_int_distribution are inclusive, hence the - 1.
  std::uniform_int_distribution<int> id(0, parameterCount - 1);
  const double hostile[] = {std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity(),
                            -3.0,
                            7.0,
                            1e300};

  std::vector<float> left(1024), right(1024);
  const size_t total = static_cast<size_t>(rate * 4);
  size_t done = 0;
  int block = 0;
  // The last block may run past total, by at most 1023 samples.
  while (done < total) {
    // Gives 1 to 1024 samples, so a block is never empty and never longer than the two buffers.
    const size_t n = 1 + random() % 1024;
    for (int changes = random() % 6; changes > 0; --changes) {
      const int pid = id(random);
      if (pid == idNumber(ParameterID::bypass)) continue;
      // The extra draw happens just in hostile runs, so the same seed gives different patches in
      // the two modes.
      if (hostileValues && random() % 3 == 0) {
        // Values a foreign state stream can carry straight into the block.
        forEachField(engine.parameters, [&](int32_t fieldId, auto& field) {
          // The field is matched by id at run time, but its type is known only at compile time:
          // the lambda is instantiated per field type and picks its branch with if constexpr.
          if (fieldId != pid) return;
          using Field = std::decay_t<decltype(field)>;
          if constexpr (std::is_same_v<Field, double>)
            field = hostile[random() % 6];
          else if constexpr (std::is_same_v<Field, int32_t>)
            field = static_cast<int32_t>(random());
        });
      } else {
        storeNormalized(engine.parameters, pid, unit(random));
      }
    }
    // Parameter changes come first, then prepareBlock, then the notes, then process.
    engine.prepareBlock(120.0);
    for (int events = random() % 4; events > 0; --events) {
      // Just 48 ids, so notes often reuse an id still in use and note-offs often name one that is
      // not sounding.
      const int32_t noteId = random() % 48;
      if (random() % 3)
        engine.noteOn(noteId, static_cast<int16_t>(random() % 128), static_cast<float>(unit(random) * 200 - 100),
                      static_cast<float>(unit(random)));
      else
        engine.noteOff(noteId, 0);
    }
    // These ids lie above the 0 to 47 used before, so no note-off here ever releases them.
    if (hostileValues && block % 7 == 0) {
      engine.noteOn(1000 + block, static_cast<int16_t>(random()), std::numeric_limits<float>::quiet_NaN(),
                    std::numeric_limits<float>::infinity());
      engine.noteOn(2000 + block, 32767, 1e30f, -5.0f);
    }
    engine.process(n, left.data(), right.data());
    // A failed ASSERT returns from this function alone; the calling test goes on with its next
    // rate or seed.
    for (size_t i = 0; i < n; ++i)
      ASSERT_TRUE(std::isfinite(left[i])) << "rate " << rate << " seed " << seed << " sample " << done + i;
    done += n;
    ++block;
  }
}

} // namespace

TEST(EngineRobustness, RandomPatchesAndNotesStayFinite)
{
  for (double rate : {44100.0, 96000.0})
    for (uint32_t seed : {1u, 2u, 3u}) renderRandomly(rate, seed, false);
}

TEST(EngineRobustness, NonFiniteAndOutOfRangeValuesStayFinite)
{
  for (double rate : {44100.0, 96000.0}) renderRandomly(rate, 11u, true);
}

TEST(EngineRobustness, LowSampleRatesKeepTheFilterStable)
{
  // At these rates the open 20 kHz cutoff lies at or above Nyquist; the
  // filter must stay below it instead of blowing up.
  for (double rate : {8000.0, 11025.0, 22050.0, 32000.0, 40000.0}) {
    enginetest::EngineRig rig(rate);
    rig.engine.parameters.resonance = 1.0;
    rig.engine.prepareBlock(120.0);
    // Pitches 40, 47 and so on up to 89, held through the whole render.
    for (int i = 0; i < 8; ++i) rig.engine.noteOn(i, static_cast<int16_t>(40 + 7 * i), 0.0f, 1.0f);
    const auto out = rig.render(static_cast<size_t>(rate * 2));
    for (float v : out) ASSERT_TRUE(std::isfinite(v)) << rate;
    // Measured over the second half, after the note starts: the upper bound catches a filter that
    // grows while still finite, the lower one a filter that fell silent.
    EXPECT_LT(enginetest::peak(out, out.size() / 2), 2.0f) << rate;
    EXPECT_GT(enginetest::peak(out, out.size() / 2), 0.01f) << rate;
  }
}
