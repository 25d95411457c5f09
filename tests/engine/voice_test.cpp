// SPDX-License-Identifier: GPL-3.0-or-later
#include "parameter/scales.h"
#include "dsp/voice.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Steinberg::Synth;

namespace {

// Drives single voices sample by sample and checks both their output and their internal state. A
// note-on takes the parameter block, while process() takes a separate set of per-sample inputs, so
// tests set block fields before play() and may change inputs between samples. Many checks use
// exact float equality, which depends on the voice doing the same arithmetic in the same order as
// the test.
constexpr float sr = 44100.0f;
// In samples: 1764 / 44100 is 40 ms.
constexpr float ramp = 1764.0f;

// Settled inputs of a plain patch: both oscillators at ratio 1, open filter,
// no modulation.
VoiceInputs plainInputs()
{
  // Fields left unset keep the struct's defaults. The exact phase checks below need the FM depths
  // among them to be zero.
  VoiceInputs in;
  in.osc1Gain = 1.0f;
  in.osc1Ratio = 1.0f;
  in.osc1Sync = 1.0f;
  in.osc1PTROrder = 7;
  in.osc2Gain = 1.0f;
  in.osc2Ratio = 1.0f;
  in.osc2Sync = 1.0f;
  in.osc2PTROrder = 7;
  in.cutoff = 20000.0f;
  in.resonance = 0.3f;
  in.saturation = 0.5f;
  return in;
}

struct VoiceFixture : ::testing::Test {
  Voice voice {sr, ramp};
  ParameterBlock params;
  VoiceInputs in = plainInputs();

  // Also retriggers a sounding voice, which the phase and buffer tests rely on.
  void play(float velocity = 1.0f) { voice.noteOn(1, 60 / 127.0f, 261.63f, velocity, params, ramp); }
};

} // namespace

TEST_F(VoiceFixture, InvertedOscillatorsCancelOnAFreshVoice)
{
  // Equal ratios, orders and starting phases make the two waveforms identical, so opposite gains
  // sum to exactly zero.
  in.osc2Gain = -1.0f;
  play();
  for (int i = 0; i < 5000; ++i) ASSERT_EQ(voice.process(in), 0.0f) << i;
}

TEST_F(VoiceFixture, BypassIsTheMixTimesTheGainAndStopsTheFilterEnvelope)
{
  params.filterType = 4;
  play();
  // The bypass is already decided at note-on, before any sample is processed.
  EXPECT_TRUE(voice.filterBypass);
  Voice reference(sr, ramp);
  for (int i = 0; i < 3000; ++i) {
    const float out = voice.process(in);
    EXPECT_NEAR(out, (voice.osc1Last + voice.osc2Last) * voice.gain, 1e-7);
  }
  EXPECT_EQ(voice.filterEnvelope.current(), 0.0f);

  // Changing the block's filter type does not touch the sounding note.
  params.filterType = 0;
  voice.process(in);
  EXPECT_TRUE(voice.filterBypass);
}

TEST_F(VoiceFixture, VelocityScalesTheOutputLinearly)
{
  Voice soft(sr, ramp);
  // A shaped envelope makes the check stricter: velocity applied before the tanh curve would not
  // scale the output linearly.
  in.gainEnvCurve = 0.7f;
  play(1.0f);
  soft.noteOn(1, 60 / 127.0f, 261.63f, 0.5f, params, ramp);
  for (int i = 0; i < 4000; ++i) {
    const float loud = voice.process(in);
    const float quiet = soft.process(in);
    ASSERT_NEAR(quiet, loud * 0.5f, 1e-6f + std::abs(loud) * 1e-6f) << i;
  }
}

TEST_F(VoiceFixture, GainCurveShapesTheEnvelope)
{
  in.gainEnvCurve = 1.0f;
  // The shortest decay lets the envelope settle at its sustain well within 20000 samples, about
  // 0.45 s.
  params.gainDecay = 0.0;
  play();
  for (int i = 0; i < 20000; ++i) voice.process(in);
  // Sustain 0.3 in the default block: tanh(0.9).
  const float sustain = static_cast<float>(Ondrel::Scales::envelopeS.map(params.gainSustain));
  EXPECT_NEAR(voice.gain, std::tanh(3.0f * sustain), 1e-4);
}

TEST_F(VoiceFixture, PhaseLockStartsEveryNoteAtThePhase)
{
  params.osc1PhaseLock = true;
  params.osc1Phase = 0.25;
  for (int note = 0; note < 3; ++note) {
    play();
    EXPECT_EQ(voice.osc1.phase, 0.25f);
    // At 261.63 Hz, 777 samples are about 4.61 cycles, so the next note starts from a phase away
    // from 0.25.
    for (int i = 0; i < 777; ++i) voice.process(in);
  }
  params.osc1Phase = 1.0;
  play();
  // Phases lie in [0, 1), so a full turn wraps to 0.
  EXPECT_EQ(voice.osc1.phase, 0.0f);

  // Without the lock a new note continues the waveform.
  params.osc1PhaseLock = false;
  for (int i = 0; i < 100; ++i) voice.process(in);
  const float before = voice.osc1.phase;
  play();
  EXPECT_EQ(voice.osc1.phase, before);
}

TEST_F(VoiceFixture, FmRoutes)
{
  // Osc1 -> Freq2 moves only oscillator 2's slave phase; Osc1/Osc2 -> Sync1
  // move oscillator 1's master phase, also with sync off.
  in.fmOsc1ToFreq2 = 0.5f;
  play();
  Voice reference(sr, ramp);
  reference.noteOn(1, 60 / 127.0f, 261.63f, 1.0f, params, ramp);
  VoiceInputs plain = plainInputs();
  for (int i = 0; i < 2000; ++i) {
    // Both values are read before process(), because oscillator 2 is modulated by oscillator 1's
    // previous sample.
    const float o1 = voice.osc1Last;
    const float phase2 = voice.osc2.phase;
    voice.process(in);
    reference.process(plain);
    ASSERT_EQ(voice.osc1.phase, reference.osc1.phase);
    ASSERT_EQ(voice.osc1.masterPhase, 0.0f);
    float expected = 0.5f * o1 + voice.osc2.tick + phase2;
    // Floor also wraps negative sums: -0.4 + 0.006 + 0.1 = -0.294 becomes 0.706.
    expected -= std::floor(expected);
    ASSERT_EQ(voice.osc2.phase, expected) << i;
  }

  Voice synced(sr, ramp);
  VoiceInputs fm = plainInputs();
  fm.fmOsc2ToSync1 = 0.3f;
  synced.noteOn(1, 60 / 127.0f, 261.63f, 1.0f, params, ramp);
  bool moved = false;
  for (int i = 0; i < 2000; ++i) {
    synced.process(fm);
    moved |= synced.osc1.masterPhase != 0.0f;
  }
  EXPECT_TRUE(moved);
}

TEST_F(VoiceFixture, FreesItselfWhenTheGainEnvelopeFinishes)
{
  params.gainRelease = 0.0; // 1 ms
  play();
  for (int i = 0; i < 1000; ++i) voice.process(in);
  voice.release();
  EXPECT_EQ(voice.state, Voice::State::released);
  int n = 0;
  // Starts non-zero so that the silence check fails if the loop never runs.
  float last = 1.0f;
  // The cap ends the loop if the voice never becomes free.
  while (voice.state != Voice::State::free && n < 10000) {
    last = voice.process(in);
    ++n;
  }
  EXPECT_EQ(voice.state, Voice::State::free);
  EXPECT_EQ(last, 0.0f) << "the finishing sample is silent";
  EXPECT_EQ(n, 45); // one release sample, then the 44-sample fade
}

TEST_F(VoiceFixture, DirtyBufferKeepsFmMemories)
{
  play();
  for (int i = 0; i < 300; ++i) voice.process(in);
  const float last1 = voice.osc1Last;
  params.dirtyBuffer = true;
  play();
  // Checked before any process() call, which would overwrite the memory.
  EXPECT_EQ(voice.osc1Last, last1);
  params.dirtyBuffer = false;
  play();
  EXPECT_EQ(voice.osc1Last, 0.0f);
  EXPECT_EQ(voice.osc2Last, 0.0f);
}
