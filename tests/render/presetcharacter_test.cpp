// SPDX-License-Identifier: GPL-3.0-or-later
// The factory presets true to their names and descriptions, as a musician
// going through them hears them: no two sound alike, what the descriptions
// say of how long a sound rings, holds or fades is what it does, and Acid
// Bass squelches in tune.

#include "presetrendering.h"
#include "soundanalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <map>
#include <set>
#include <sstream>

namespace Zembrel {
namespace Render {
namespace {

using namespace Testing;

// --- no two alike ------------------------------------------------------------------

// What sets one sound of the demo phrase apart from another, both taken
// without their loudness: its third-octave spectrum (dB against the
// total, down to -60 dB) and its envelope (50 ms RMS frames of the first
// 12 s, dB against the whole RMS, down to -40 dB).
struct Fingerprint {
  std::vector<double> spectrum;
  std::vector<double> envelope;
};

constexpr double fingerprintSeconds = 12.0; // the phrase and the tails of most presets

Fingerprint fingerprintOf(const Sound& demo)
{
  const double rate = demo.info.samplerate;
  std::vector<float> samples = demo.left;
  samples.resize(size_t(fingerprintSeconds * rate), 0.0f);
  Fingerprint print;
  print.spectrum = ZembrelTesting::thirdOctaveLevels(samples, rate);
  double total = 0.0;
  for (double level : print.spectrum) total += std::pow(10.0, level / 10.0);
  for (double& level : print.spectrum) level = std::max(level - 10.0 * std::log10(total), -60.0);
  const double overall = amplitudeDb(rms(samples, 0, samples.size()));
  print.envelope = envelopeDb(samples, rate, 0.05);
  for (double& level : print.envelope) level = std::max(level - overall, -40.0);
  return print;
}

double rmsDifference(const std::vector<double>& a, const std::vector<double>& b)
{
  double sum = 0.0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) sum += (a[i] - b[i]) * (a[i] - b[i]);
  return std::sqrt(sum / double(std::min(a.size(), b.size())));
}

// Two sounds are told apart by a spectrum 3 dB RMS away over the bands (a
// band's level changed by 1 dB is about what an ear notices; 3 dB over all
// of them is a different colour) or by an envelope 6 dB RMS away over the
// frames (a different way of playing: plucked against bowed, short against
// held). Slow Strings and Warm Pad were 0.9 dB and 2.1 dB apart.
struct Difference {
  double spectrum;
  double envelope;
  bool tooClose() const { return spectrum < 3.0 && envelope < 6.0; }
};

Difference differenceOf(const Fingerprint& a, const Fingerprint& b)
{
  return {rmsDifference(a.spectrum, b.spectrum), rmsDifference(a.envelope, b.envelope)};
}

TEST(FactoryPresetCharacter, TheMeasureTellsTheNearTwinsThatOnceShipped)
{
  // Slow Strings and Warm Pad as they were: octave-apart saws behind
  // low-passes that open slowly. Against one of them, the same sound
  // plucked is far away.
  const std::vector<std::string> slowStrings = {
      "Osc1Cent=-6 ct",        "Osc2Semi=-12 st",      "Osc2Cent=+5 ct",    "Osc2Gain=-5 dB",      "Cutoff=350 Hz",
      "Key to Cutoff=+0.4",    "Resonance=0.4",        "Saturation=0 dB",   "FilterEnvAttack=2 s", "FilterEnvDecay=4 s",
      "FilterEnvSustain=0.60", "FilterEnvRelease=3 s", "CutoffAmount=+0.3", "GainAttack=200 ms",   "GainSustain=-1 dB",
      "GainRelease=2 s",       "LFO Frequency=2.2 Hz", "LFO to Freq1=0.003"};
  const std::vector<std::string> warmPad = {
      "Osc2Semi=-12 st",       "Osc1Cent=-6 ct",      "Osc2Cent=+6 ct",        "Osc2Gain=-3 dB",
      "Cutoff=500 Hz",         "Key to Cutoff=+0.35", "Resonance=0.4",         "Saturation=0 dB",
      "FilterEnvAttack=1.5 s", "FilterEnvDecay=3 s",  "FilterEnvSustain=0.40", "FilterEnvRelease=3 s",
      "CutoffAmount=+0.25",    "GainAttack=200 ms",   "GainDecay=4 s",         "GainSustain=-2 dB",
      "GainRelease=2.5 s",     "GainEnvCurve=0.50",   "LFO Frequency=0.25 Hz", "LFO to Freq2=0.004"};
  std::vector<std::string> plucked = warmPad;
  plucked.insert(plucked.end(), {"GainAttack=1 ms", "GainDecay=400 ms", "GainSustain=-100 dB", "GainRelease=100 ms"});

  PresetPlayer player;
  const Fingerprint strings = fingerprintOf(player.playSettings(slowStrings));
  const Fingerprint pad = fingerprintOf(player.playSettings(warmPad));
  const Fingerprint pluck = fingerprintOf(player.playSettings(plucked));
  const Difference twins = differenceOf(strings, pad);
  EXPECT_TRUE(twins.tooClose()) << twins.spectrum << " dB, " << twins.envelope << " dB";
  EXPECT_LT(std::max(twins.spectrum / 3.0, twins.envelope / 6.0), 0.5) << "well inside the margin";
  const Difference apart = differenceOf(pad, pluck);
  EXPECT_FALSE(apart.tooClose()) << apart.spectrum << " dB, " << apart.envelope << " dB";
}

TEST(FactoryPresetCharacter, NoTwoPresetsSoundAlike)
{
  PresetPlayer player;
  std::map<std::string, Fingerprint> prints;
  for (const std::string& preset : factoryPresetNames()) prints[preset] = fingerprintOf(player.play(preset));
  ASSERT_GE(prints.size(), 24u);
  for (auto a = prints.begin(); a != prints.end(); ++a)
    for (auto b = std::next(a); b != prints.end(); ++b) {
      const Difference difference = differenceOf(a->second, b->second);
      EXPECT_FALSE(difference.tooClose()) << a->first << " and " << b->first << ": spectra " << difference.spectrum
                                          << " dB apart, envelopes " << difference.envelope << " dB";
    }
}

// --- what the descriptions say of time -------------------------------------------------

// 10 ms RMS frames of a note at MIDI 60, velocity 100.
constexpr double frameSeconds = 0.01;
constexpr int notePitch = 60;

enum class Claim {
  ringsAtLeast,    // a note held on falls 60 dB from its peak after at least `seconds`
  ringsAtMost,     // ... and at most `seconds`
  releasesAtLeast, // a note released after 2 s falls 60 dB after at least `seconds`
  holds,           // a held note is within 10 dB of its peak 5 s on
};

struct DecayClaim {
  const char* preset;
  const char* words; // in its description
  Claim claim;
  double seconds;
};

// Church Bell rang for 4.7 s after "a long hum", Glass Bell 3.4 s,
// Electric Piano 2.8 s, Harp 2.3 s "ringing out for seconds".
const DecayClaim decayClaims[] = {
    {"Bells/Church Bell", "a long hum", Claim::ringsAtLeast, 8.0},
    {"Bells/Glass Bell", "ringing on", Claim::ringsAtLeast, 5.0},
    {"Keys/Electric Piano", "as it rings", Claim::ringsAtLeast, 4.0},
    {"Plucks/Harp", "ringing out for seconds", Claim::ringsAtLeast, 3.0},
    {"Bells/Music Box", "a short ring", Claim::ringsAtMost, 2.0},
    {"Strings/Pizzicato Strings", "a short, woody decay", Claim::ringsAtMost, 1.0},
    {"Strings/Slow Strings", "a long release", Claim::releasesAtLeast, 2.0},
    {"Brass/Soft Horns", "held chords", Claim::holds, 0.0},
    {"Effects/Alien Drone", "drone", Claim::holds, 0.0},
};

void PrintTo(const DecayClaim& c, std::ostream* out) { *out << c.preset << ": '" << c.words << "'"; }

// The words of a description that speak of how long a sound lasts.
const std::set<std::string> decayWords = {"long",  "ring",  "rings",  "ringing", "held",  "hold", "holds", "sustain",
                                          "short", "decay", "decays", "release", "drone", "hum",  "fades", "fading"};

// The seconds from a frame to the last frame above `level`, or infinity
// when the sound is still above it at `end` frames.
double secondsAbove(const std::vector<double>& frames, size_t from, double level, size_t end)
{
  size_t last = from;
  for (size_t i = from; i < frames.size(); ++i)
    if (frames[i] > level) last = i;
  if (last + 1 >= end) return INFINITY;
  return double(last + 1 - from) * frameSeconds;
}

class DescribedDecay : public ::testing::TestWithParam<DecayClaim> {
protected:
  PresetPlayer player;
};

TEST_P(DescribedDecay, IsWhatThePresetDoes)
{
  const DecayClaim& c = GetParam();
  ASSERT_NE(presetDescription(c.preset).find(c.words), std::string::npos)
      << "the description no longer says '" << c.words << "': " << presetDescription(c.preset);
  if (c.claim == Claim::releasesAtLeast) {
    const double held = 2.0;
    const Sound note = player.play(c.preset, {{0, ticksAt(held), notePitch, 100}}, {"--max-tail", "20"});
    const std::vector<double> frames = envelopeDb(note.left, note.info.samplerate, frameSeconds);
    const size_t off = size_t(held / frameSeconds);
    ASSERT_GT(frames.size(), off);
    const double atRelease = *std::max_element(frames.begin() + long(off) - 10, frames.begin() + long(off));
    const double release = secondsAbove(frames, off, atRelease - 60.0, frames.size() + 1);
    EXPECT_GE(release, c.seconds) << "seconds from the note-off to 60 dB below its level";
    return;
  }
  // A note held for 16 s, the longest decay.
  const double held = 16.0;
  const Sound note = player.play(c.preset, {{0, ticksAt(held), notePitch, 100}}, {"--max-tail", "1"});
  const std::vector<double> frames = envelopeDb(note.left, note.info.samplerate, frameSeconds);
  ASSERT_GE(frames.size(), size_t(held / frameSeconds));
  const size_t peak = size_t(std::max_element(frames.begin(), frames.end()) - frames.begin());
  const double ring = secondsAbove(frames, peak, frames[peak] - 60.0, size_t(held / frameSeconds));
  switch (c.claim) {
    case Claim::ringsAtLeast: EXPECT_GE(ring, c.seconds) << "seconds from the peak to 60 dB below it"; break;
    case Claim::ringsAtMost: EXPECT_LE(ring, c.seconds) << "seconds from the peak to 60 dB below it"; break;
    default: {
      const double later = amplitudeDb(rms(note.left, note.at(5.0), note.at(6.0)));
      EXPECT_GT(later, frames[peak] - 10.0) << "the level 5 s on against the peak";
      break;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Factory, DescribedDecay, ::testing::ValuesIn(decayClaims),
                         [](const auto& info) { return presetTestName(info.param.preset); });

TEST(FactoryPresetCharacter, EveryDescriptionThatSpeaksOfTimeIsChecked)
{
  std::set<std::string> checked;
  for (const DecayClaim& c : decayClaims) checked.insert(c.preset);
  for (const std::string& preset : factoryPresetNames()) {
    std::string word;
    for (char c : presetDescription(preset) + " ") {
      if (std::isalpha(static_cast<unsigned char>(c))) {
        word += char(std::tolower(static_cast<unsigned char>(c)));
        continue;
      }
      if (decayWords.count(word)) {
        EXPECT_TRUE(checked.count(preset)) << preset << " says '" << word << "' without a claim on its decay";
      }
      word.clear();
    }
  }
}

// --- Acid Bass -------------------------------------------------------------------------

// The amplitude and phase of the component at `frequency` in a Hann window
// of samples [begin, begin + size), its phase counted from the sound's
// start.
std::complex<double> componentAt(const std::vector<float>& samples, double rate, double frequency, size_t begin,
                                 size_t size)
{
  std::complex<double> sum = 0.0;
  double weights = 0.0;
  for (size_t i = begin; i < begin + size && i < samples.size(); ++i) {
    const double window = 0.5 - 0.5 * std::cos(2.0 * M_PI * double(i - begin) / double(size));
    sum += double(samples[i]) * window * std::polar(1.0, -2.0 * M_PI * frequency * double(i) / rate);
    weights += window;
  }
  return 2.0 * sum / weights;
}

TEST(FactoryPresetCharacter, AcidBassSquelchesInTune)
{
  // Its resonant peak stood +8 dB for 200 ms, and its filter's sweep
  // delayed the sound more and more as it fell through the fundamental:
  // A4 was 12 cents flat for 0.3 s.
  PresetPlayer player;
  for (int pitch : {45, 57, 69}) {
    SCOPED_TRACE(::testing::Message() << "MIDI note " << pitch);
    const double f0 = 440.0 * std::pow(2.0, (pitch - 69) / 12.0);
    const Sound note = player.play("Basses/Acid Bass", {{0, ticksAt(1.0), uint8_t(pitch), 100}});
    const double rate = note.info.samplerate;
    const size_t window = size_t(0.05 * rate);
    const size_t hop = size_t(0.01 * rate);

    // The fundamental's frequency from its phase 10 ms apart, from 30 ms
    // (the attack) to 400 ms.
    double sum = 0.0;
    double worst = 0.0;
    int count = 0;
    for (size_t begin = size_t(0.03 * rate); begin < size_t(0.4 * rate); begin += hop) {
      const double turn = std::arg(componentAt(note.left, rate, f0, begin + hop, window)
                                   / componentAt(note.left, rate, f0, begin, window));
      const double cents = 1200.0 * std::log2((f0 + turn / (2.0 * M_PI * double(hop) / rate)) / f0);
      sum += cents;
      worst = std::max(worst, std::abs(cents));
      ++count;
    }
    EXPECT_LT(std::abs(sum / count), 3.0) << "mean cents off";
    EXPECT_LT(worst, 8.0) << "cents off at worst";

    // The filter's peak: the strongest harmonic against a saw's 1/n
    // spectrum, above the fundamental, in every 50 ms of the first 400.
    for (size_t begin = 0; begin < size_t(0.4 * rate); begin += window) {
      const double fundamental = std::abs(componentAt(note.left, rate, f0, begin, window));
      double peak = 0.0;
      for (int n = 2; n * f0 < 8000.0; ++n)
        peak = std::max(peak, std::abs(componentAt(note.left, rate, n * f0, begin, window)) * n / fundamental);
      EXPECT_GT(amplitudeDb(peak), 10.0) << "at " << double(begin) / rate << " s";
    }
  }
}

} // namespace
} // namespace Render
} // namespace Zembrel
