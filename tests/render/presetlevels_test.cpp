// SPDX-License-Identifier: GPL-3.0-or-later
// The factory presets' levels, as a musician going through them hears them:
// every preset plays the demo phrase at about one loudness, below full
// scale and without DC, and every note of its range sounds, none of them
// clipped or lost.

#include "loudness.h"
#include "presetrendering.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace Zembrel {
namespace Render {
namespace {

using namespace Testing;

double integratedLoudness(const Sound& sound)
{
  return WeightedSound({&sound.left, &sound.right}, sound.info.samplerate).integratedLoudness();
}

// --- the meter -----------------------------------------------------------------

std::vector<float> sine(double frequency, double amplitude, double rate, double seconds)
{
  std::vector<float> samples(size_t(seconds * rate));
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = float(amplitude * std::sin(2.0 * M_PI * frequency * double(i) / rate));
  return samples;
}

TEST(LoudnessMeter, HasTheStandardsFiltersAt48Kilohertz)
{
  const std::vector<SecondOrderSection> sections = kWeightingSections(48000.0);
  ASSERT_EQ(sections.size(), 2u);
  EXPECT_NEAR(sections[0].b0, 1.53512485958697, 1e-9);
  EXPECT_NEAR(sections[0].b1, -2.69169618940638, 1e-9);
  EXPECT_NEAR(sections[0].b2, 1.19839281085285, 1e-9);
  EXPECT_NEAR(sections[0].a1, -1.69065929318241, 1e-9);
  EXPECT_NEAR(sections[0].a2, 0.73248077421585, 1e-9);
  EXPECT_NEAR(sections[1].a1, -1.99004745483398, 1e-9);
  EXPECT_NEAR(sections[1].a2, 0.99007225036621, 1e-9);
}

TEST(LoudnessMeter, ReadsA1KilohertzSineAtItsLevelAndGatesOutSilence)
{
  // A 997 Hz sine of 0 dBFS peak in one channel is -3.01 LUFS at every
  // rate; a silent half of the sound does not lower it (but for the few
  // blocks across the edge), where its mean square falls by 3 dB.
  for (double rate : {44100.0, 48000.0, 96000.0}) {
    SCOPED_TRACE(rate);
    std::vector<float> tone = sine(997.0, 1.0, rate, 20.0);
    const std::vector<float> silence(tone.size(), 0.0f);
    EXPECT_NEAR(WeightedSound({&tone}, rate).integratedLoudness(), -3.01, 0.05);
    EXPECT_NEAR(WeightedSound({&tone, &tone}, rate).integratedLoudness(), 0.0, 0.05) << "both channels count";
    std::vector<float> half = tone;
    std::fill(half.begin() + long(half.size() / 2), half.end(), 0.0f);
    EXPECT_NEAR(WeightedSound({&half}, rate).integratedLoudness(), -3.01, 0.1);
    EXPECT_EQ(WeightedSound({&silence}, rate).integratedLoudness(), -INFINITY);
  }
}

TEST(LoudnessMeter, CountsTheLowestBassForLessAndTheTopForMore)
{
  // Sines of 0 dBFS peak in one channel against 997 Hz at -3.01 LUFS.
  const struct {
    double frequency;
    double loudness;
  } cases[] = {{30.0, -12.01}, {100.0, -4.84}, {4000.0, 0.27}, {10000.0, 0.34}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frequency);
    std::vector<float> tone = sine(c.frequency, 1.0, 48000.0, 4.0);
    EXPECT_NEAR(WeightedSound({&tone}, 48000.0).integratedLoudness(), c.loudness, 0.05);
  }
}

// --- one loudness ----------------------------------------------------------------

TEST(FactoryPresets, PlayTheDemoPhraseWithin3dBOfTheirMedianLoudness)
{
  // They spanned 14 dB: Bright Pluck -31 LUFS, Fat Saw Lead -17.
  PresetPlayer player;
  std::vector<std::pair<std::string, double>> loudness;
  for (const std::string& preset : factoryPresetNames())
    loudness.push_back({preset, integratedLoudness(player.play(preset))});
  ASSERT_GE(loudness.size(), 24u);
  std::vector<double> values;
  for (const auto& [preset, value] : loudness) values.push_back(value);
  std::sort(values.begin(), values.end());
  const double median =
      values.size() % 2 ? values[values.size() / 2] : (values[values.size() / 2 - 1] + values[values.size() / 2]) / 2.0;
  std::ostringstream all;
  for (const auto& [preset, value] : loudness) all << "\n  " << preset << ": " << value << " LUFS";
  for (const auto& [preset, value] : loudness)
    EXPECT_NEAR(value, median, 3.0) << preset << " against the median " << median << " LUFS of" << all.str();
}

// --- every preset on its own ---------------------------------------------------------

// The notes a preset must play, every octave from its lowest to its highest.
struct NoteRange {
  int lowest;
  int highest;
};

NoteRange rangeOf(const std::string& preset)
{
  // A choir to C6: its vowel's formants are fixed near 700 Hz and 1.1 kHz,
  // and notes whose fundamental lies far above them have no vowel left to
  // sound.
  if (preset == "Pads/Choir Pad") return {36, 84};
  // Basses from C1, to C6, where the demo phrase's melody goes.
  if (preset.rfind("Basses/", 0) == 0) return {24, 84};
  // Everything else, the leads among them, from C2 to C7.
  return {36, 96};
}

class FactoryPresetLevels : public ::testing::TestWithParam<std::string> {
protected:
  PresetPlayer player;
};

TEST_P(FactoryPresetLevels, PlaysTheDemoAndEveryOctaveOfItsRangeAudiblyBelowFullScaleWithoutDc)
{
  const Sound demo = player.play(GetParam());
  ASSERT_GE(demo.seconds(), 10.0);
  const double loudness = integratedLoudness(demo);
  EXPECT_LT(peakOf(demo), 1.0f) << "at its own Gain the preset stays below 0 dBFS";
  EXPECT_LT(std::abs(meanOf(demo, 0, demo.left.size())), 1e-3) << "DC below -60 dBFS";

  // Each note alone, held 1.5 s at velocity 100. Round Sub Bass was 30 LU
  // below its demo at C6, Choir Pad 39 LU at C7.
  const NoteRange range = rangeOf(GetParam());
  for (int pitch = range.lowest; pitch <= range.highest; pitch += 12) {
    SCOPED_TRACE(::testing::Message() << "MIDI note " << pitch);
    const Sound note = player.play(GetParam(), {{0, ticksAt(1.5), uint8_t(pitch), 100}}, {"--max-tail", "0.5"});
    ASSERT_GE(note.seconds(), 1.5);
    const double noteLoudness = WeightedSound({&note.left, &note.right}, note.info.samplerate).loudness(0.0, 1.5);
    EXPECT_GT(noteLoudness, loudness - 20.0) << "the demo is " << loudness << " LUFS";
    EXPECT_LT(peakOf(note), 1.0f);
    // After the first half second, which the DC blocker takes to settle.
    EXPECT_LT(std::abs(meanOf(note, note.at(0.5), note.at(1.5))), 1e-3) << "DC below -60 dBFS";
  }
}

INSTANTIATE_TEST_SUITE_P(Factory, FactoryPresetLevels, ::testing::ValuesIn(factoryPresetNames()),
                         [](const auto& info) { return presetTestName(info.param); });

} // namespace
} // namespace Render
} // namespace Zembrel
