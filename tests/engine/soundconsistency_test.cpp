// SPDX-License-Identifier: GPL-3.0-or-later
// One note, one sound: the level of a note does not depend on the sample
// rate, its attack time or the history of the voice it lands on, the
// output carries no DC, and a stolen voice's note starts as softly as one on
// a free voice.

#include "dsp/denormalmode.h"
#include "parameter/scales.h"
#include "enginetesting.h"
#include "soundanalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

using namespace Steinberg::Synth;
using Steinberg::Synth::enginetest::EngineRig;

namespace {

double dB(double ratio) { return 20.0 * std::log10(ratio); }

// The RMS of a note's first 50 ms, played alone on a fresh engine.
double firstFiftyMillisecondsRms(double rate, float attackSeconds)
{
  const FlushDenormals denormals;
  EngineRig rig(rate);
  rig.engine.parameters.gainAttack = Ondrel::Scales::envelopeA.reverseMap(attackSeconds);
  rig.render(512);
  rig.engine.noteOn(1, 60, 0.0f, 0.8f);
  const auto out = rig.render(static_cast<size_t>(0.05 * rate));
  return enginetest::rms(out);
}

} // namespace

TEST(NoteLevel, IsTheSameAtEveryRateAndShortAttack)
{
  // Attacks of a few samples used to overshoot full level by up to 4.7
  // times on their last step, more so the fewer samples they took.
  std::vector<double> levels;
  for (double rate : {22050.0, 44100.0, 48000.0, 96000.0})
    for (float attack : {0.0001f, 0.0002f, 0.00025f, 0.001f}) levels.push_back(firstFiftyMillisecondsRms(rate, attack));
  const auto [quietest, loudest] = std::minmax_element(levels.begin(), levels.end());
  ASSERT_GT(*quietest, 0.01);
  EXPECT_LT(dB(*loudest / *quietest), 0.5);
}

TEST(NoteLevel, TheFirstNoteOfAVoiceSoundsLikeItsRepeats)
{
  // A fresh voice's sustain level used to glide down from full level over
  // the first 40 ms of its first note; later notes on it start where the
  // patch puts them.
  struct Case {
    const char* name;
    double sustain; // normalized
    float decaySeconds;
  };
  const Case cases[] = {{"the default sound", ParameterBlock().gainSustain, 16.0f}, {"a pluck", 0.0, 2.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FlushDenormals denormals;
    EngineRig rig(48000.0);
    rig.engine.parameters.gainSustain = c.sustain;
    rig.engine.parameters.gainDecay = Ondrel::Scales::envelopeD.reverseMap(c.decaySeconds);
    rig.render(512);
    const size_t window = 2400; // 50 ms
    rig.engine.noteOn(1, 60, 0.0f, 0.8f);
    const double first = enginetest::rms(rig.render(window));
    rig.render(24000);
    rig.engine.noteOff(1, 60);
    rig.render(48000);
    ASSERT_EQ(rig.engine.voiceView(0).state, Voice::State::free);
    rig.engine.noteOn(2, 60, 0.0f, 0.8f);
    ASSERT_NE(rig.engine.voiceView(0).state, Voice::State::free) << "the repeat plays on the same, used voice";
    const double repeat = enginetest::rms(rig.render(window));
    ASSERT_GT(repeat, 0.01);
    EXPECT_NEAR(dB(first / repeat), 0.0, 0.1);
  }
}

TEST(NoteLevel, ARestruckVoiceStillGlidesToANewSustainLevel)
{
  // Only a note on a silent voice starts on its level: a sounding voice
  // restarted by a note with its id moves there over the smoothing ramp.
  EngineRig rig(48000.0);
  rig.engine.parameters.gainSustain = 1.0;
  rig.engine.parameters.gainDecay = 0.0;
  rig.render(512);
  rig.engine.noteOn(1, 60, 0.0f, 0.8f);
  rig.render(4800);
  ASSERT_FLOAT_EQ(rig.engine.voiceView(0).sustainLevel, static_cast<float>(Ondrel::Scales::envelopeS.map(1.0)));
  rig.engine.parameters.gainSustain = 0.2;
  rig.engine.noteOn(1, 60, 0.0f, 0.8f);
  const float target = static_cast<float>(Ondrel::Scales::envelopeS.map(0.2));
  EXPECT_GT(rig.engine.voiceView(0).sustainLevel, target);
  rig.render(4800, 4096); // blocks longer than the ramp, which each block plans anew
  EXPECT_FLOAT_EQ(rig.engine.voiceView(0).sustainLevel, target);
}

TEST(OutputDc, IsBlockedWhateverTheOscillatorsPutOut)
{
  // Each transition-region saw sits N * T below zero, T its increment: high
  // notes are mostly DC, and hard sync adds more.
  struct Case {
    const char* name;
    int pitch;
    void (*patch)(ParameterBlock&);
  };
  auto ratioSync = [](ParameterBlock& p) {
    p.osc1SyncType = 1;
    p.osc1Sync = 0.2;
    p.osc2Gain = 0.0;
  };
  const Case cases[] = {
      {"order 10 saw, MIDI 110", 110,
       [](ParameterBlock& p) {
         p.osc1PTROrder = 10;
         p.osc2PTROrder = 10;
       }},
      {"ratio sync, MIDI 48", 48, ratioSync},
      {"ratio sync, MIDI 72", 72, ratioSync},
      {"ratio sync, MIDI 96", 96, ratioSync},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FlushDenormals denormals;
    EngineRig rig(48000.0);
    rig.engine.parameters.gainSustain = 1.0;
    c.patch(rig.engine.parameters);
    rig.render(512);
    rig.engine.noteOn(1, static_cast<int16_t>(c.pitch), 0.0f, 1.0f);
    const auto out = rig.render(3 * 48000);
    // The last two seconds, long after the blocker has settled.
    const double mean = std::accumulate(out.begin() + 48000, out.end(), 0.0) / double(out.size() - 48000);
    EXPECT_GT(enginetest::rms(out, 48000), 0.01);
    EXPECT_LT(std::abs(mean), 1e-3) << "below -60 dBFS";
  }
}

TEST(OutputDc, TheBlockersTailEndsInExactSilence)
{
  // Under flush-to-zero, as the processor renders, the blocker's decay after
  // the last note reaches 0 within seconds and the output stays there.
  const FlushDenormals denormals;
  EngineRig rig(44100.0);
  rig.engine.parameters.osc1PTROrder = 10;
  rig.render(512);
  rig.engine.noteOn(1, 100, 0.0f, 1.0f);
  rig.render(22050);
  rig.engine.noteOff(1, 100);
  const auto tail = rig.render(5 * 44100);
  EXPECT_GT(enginetest::peak(tail, 0, 4410), 1e-3f);
  EXPECT_EQ(enginetest::peak(tail, 4 * 44100), 0.0f);
}

// The high-frequency energy around a note's start, on a free voice and on
// a stolen one, with the other voices holding low sines.
struct StealStart {
  double freeVoice = 0.0;
  double stolenVoice = 0.0;
};

StealStart highFrequencyAtNoteStart(void (*patch)(ParameterBlock&))
{
  constexpr double rate = 48000.0;
  auto render = [&](int held) {
    const FlushDenormals denormals;
    EngineRig rig(rate);
    patch(rig.engine.parameters);
    rig.render(512);
    for (int i = 0; i < held; ++i) rig.engine.noteOn(100 + i, static_cast<int16_t>(30 + i), 0.0f, 0.6f);
    std::vector<float> out = rig.render(24000);
    rig.engine.noteOn(1, 84, 0.0f, 1.0f);
    const std::vector<float> after = rig.render(4800);
    const size_t start = out.size();
    out.insert(out.end(), after.begin(), after.end());
    const auto high = ZembrelTesting::highPassed(out, rate, 8000.0);
    return ZembrelTesting::energy(high, start, start + 480); // 10 ms
  };
  return {render(31), render(32)};
}

TEST(StolenVoice, StartsItsNoteWithTheFadeOfAFreeVoice)
{
  // A stolen voice's new note used to start at once, where one on a free
  // voice fades in over 1 ms: a tick 15 to 20 dB above 8 kHz.
  struct Case {
    const char* name;
    void (*patch)(ParameterBlock&);
  };
  const Case cases[] = {
      {"sine",
       [](ParameterBlock& p) {
         p.osc1PTROrder = 11;
         p.osc2PTROrder = 11;
         p.gainSustain = 0.8;
       }},
      {"FM sine",
       [](ParameterBlock& p) {
         p.osc1PTROrder = 11;
         p.osc2PTROrder = 11;
         p.osc2Semi = 0.75;
         p.fmOsc1ToFreq2 = 0.3;
         p.osc1Gain = 0.0;
         p.gainSustain = 0.8;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const StealStart start = highFrequencyAtNoteStart(c.patch);
    ASSERT_GT(start.freeVoice, 0.0);
    EXPECT_LT(ZembrelTesting::decibels(start.stolenVoice / start.freeVoice), 3.0);
  }
}
