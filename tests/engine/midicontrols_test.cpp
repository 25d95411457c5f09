// SPDX-License-Identifier: GPL-3.0-or-later
// What the player's MIDI controllers do to the sound: volume and
// expression as squares on the output level, pitch bend on every voice's
// frequency, and the sustain pedal holding notes past their note-off.

#include "enginetesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Steinberg::Synth;
using Steinberg::Synth::enginetest::EngineRig;

namespace {

// A chord rendered from the first block on, the controllers already set
// before it (so every smoothed value starts on its target).
std::vector<float> chord(double volume, double expression, double bend = 0.5)
{
  EngineRig rig(48000.0);
  rig.engine.parameters.volume = volume;
  rig.engine.parameters.expression = expression;
  rig.engine.parameters.pitchBend = bend;
  rig.engine.prepareBlock(120.0);
  for (int16_t pitch : {48, 55, 60, 64}) rig.engine.noteOn(pitch, pitch, 0.0f, 0.9f);
  return rig.render(24000);
}

// Frequency of a steady tone from its rising zero crossings, interpolated.
double fundamental(const std::vector<float>& x, double rate)
{
  double first = -1.0, last = -1.0;
  int crossings = 0;
  for (size_t i = 1; i < x.size(); ++i) {
    if (x[i - 1] < 0.0f && x[i] >= 0.0f) {
      const double at = double(i - 1) + x[i - 1] / double(x[i - 1] - x[i]);
      if (first < 0.0) first = at;
      last = at;
      ++crossings;
    }
  }
  return crossings > 1 ? (crossings - 1) * rate / (last - first) : 0.0;
}

double cents(double measured, double expected) { return 1200.0 * std::log2(measured / expected); }

// Held notes with quick envelopes, so that a release ends within 20 ms.
struct PedalRig : EngineRig {
  PedalRig()
  {
    engine.parameters.gainAttack = 0.0;
    engine.parameters.gainDecay = 0.2;
    engine.parameters.gainRelease = 0.05;
    engine.prepareBlock(120.0);
  }

  void pedal(bool down)
  {
    engine.parameters.sustainPedal = down ? 1 : 0;
    render(64, 64);
  }

  bool sounding(size_t slot) const { return engine.voiceView(slot).state != Voice::State::free; }
};

} // namespace

TEST(MidiLevel, VolumeAndExpressionMultiplyTheOutputByTheirSquares)
{
  // Controller values as a host sends them: cc / 127. The output is the
  // plain output times (v * v) * (x * x), to the bit.
  const std::vector<float> reference = chord(1.0, 1.0);
  ASSERT_GT(enginetest::peak(reference), 0.05f);
  const struct {
    int volume, expression;
    double decibels; // of the level factor
  } cases[] = {
      {127, 127, 0.0},     {100, 127, -4.150}, {64, 127, -11.905}, {1, 127, -84.152},
      {0, 127, -INFINITY}, {127, 100, -4.150}, {127, 64, -11.905}, {127, 1, -84.152},
      {127, 0, -INFINITY}, {100, 100, -8.300}, {64, 100, -16.055}, {100, 64, -16.055},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "CC 7 = " << c.volume << ", CC 11 = " << c.expression);
    const float v = static_cast<float>(c.volume / 127.0);
    const float x = static_cast<float>(c.expression / 127.0);
    const float level = (v * v) * (x * x);
    if (std::isfinite(c.decibels))
      EXPECT_NEAR(20.0 * std::log10(level), c.decibels, 0.01);
    else
      EXPECT_EQ(level, 0.0f);
    const std::vector<float> out = chord(c.volume / 127.0, c.expression / 127.0);
    ASSERT_EQ(out.size(), reference.size());
    for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], reference[i] * level) << "sample " << i;
  }
}

TEST(MidiLevel, AVolumeChangeRampsLikeEveryParameter)
{
  EngineRig rig(48000.0);
  rig.engine.prepareBlock(120.0);
  rig.engine.noteOn(1, 60, 0.0f, 1.0f);
  rig.render(4096, 4096);
  rig.engine.parameters.volume = 0.0;
  const auto out = rig.render(4096, 4096);
  const float ramp = rig.engine.rampLengthSamples();
  // Not a step: the level glides down over the 40 ms ramp, silent after it.
  EXPECT_GT(enginetest::peak(out, 0, 100), 0.01f);
  EXPECT_GT(enginetest::peak(out, size_t(ramp / 2) - 100, size_t(ramp / 2)), 0.0f);
  EXPECT_EQ(enginetest::peak(out, size_t(ramp) + 2), 0.0f);
}

TEST(MidiPitchBend, BendsEveryVoiceByUpToTwoSemitones)
{
  // Sine oscillators without a filter, so the fundamental is all there is.
  const struct {
    double bend;
    double semitones;
  } cases[] = {{0.0, -2.0}, {8192.0 / 16383.0, 0.0}, {0.5, 0.0}, {1.0, 2.0}, {0.75, 1.0}, {0.25, -1.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bend);
    EngineRig rig(48000.0);
    ParameterBlock& p = rig.engine.parameters;
    p.osc1PTROrder = 11;
    p.osc2PTROrder = 11;
    p.filterType = 4;
    p.gainAttack = 0.0;
    p.gainSustain = 1.0;
    p.pitchBend = c.bend;
    rig.engine.prepareBlock(120.0);
    rig.engine.noteOn(1, 69, 0.0f, 1.0f);
    const auto out = rig.render(48000 * 2);
    const std::vector<float> steady(out.begin() + 24000, out.end());
    const double expected = 440.0 * std::pow(2.0, c.semitones / 12.0);
    EXPECT_NEAR(cents(fundamental(steady, 48000.0), expected), 0.0, 1.0);
  }
}

TEST(MidiPitchBend, TheCentreLeavesTheSoundAsItIs)
{
  // Within one 14-bit step of 0.5 the factor is exactly 1: the render is
  // bit for bit the unbent one; one step further it is not.
  const std::vector<float> plain = chord(1.0, 1.0, 0.5);
  EXPECT_EQ(chord(1.0, 1.0, 8192.0 / 16383.0), plain);
  EXPECT_EQ(chord(1.0, 1.0, 8191.0 / 16383.0), plain);
  EXPECT_NE(chord(1.0, 1.0, 8194.0 / 16383.0), plain);
}

TEST(MidiSustain, NotesSoundOnPastTheirNoteOffUntilThePedalGoesUp)
{
  PedalRig rig;
  rig.pedal(true);
  rig.engine.noteOn(1, 60, 0.0f, 0.8f);
  rig.engine.noteOn(2, 64, 0.0f, 0.8f);
  rig.render(4800);
  rig.engine.noteOff(1, 60);
  rig.engine.noteOff(2, 64);
  EXPECT_TRUE(rig.engine.isSustained(0));
  EXPECT_EQ(rig.engine.voiceView(0).state, Voice::State::held);
  rig.render(48000);
  EXPECT_TRUE(rig.sounding(0) && rig.sounding(1)) << "held by the pedal";
  EXPECT_GT(enginetest::peak(rig.render(512)), 0.01f);

  rig.pedal(false);
  EXPECT_EQ(rig.engine.voiceView(0).state, Voice::State::released);
  EXPECT_EQ(rig.engine.voiceView(1).state, Voice::State::released);
  EXPECT_FALSE(rig.engine.isSustained(0));
  rig.render(9600);
  EXPECT_FALSE(rig.sounding(0) || rig.sounding(1));
  EXPECT_LT(enginetest::peak(rig.render(512)), enginetest::silence);
}

TEST(MidiSustain, NotesStillHeldWhenThePedalGoesUpSoundOn)
{
  PedalRig rig;
  rig.pedal(true);
  rig.engine.noteOn(1, 60, 0.0f, 0.8f);
  rig.engine.noteOn(2, 67, 0.0f, 0.8f);
  rig.engine.noteOff(1, 60);
  rig.pedal(false);
  EXPECT_EQ(rig.engine.voiceView(0).state, Voice::State::released);
  EXPECT_EQ(rig.engine.voiceView(1).state, Voice::State::held);
  // Without the pedal a note-off releases at once again.
  rig.engine.noteOff(2, 67);
  EXPECT_EQ(rig.engine.voiceView(1).state, Voice::State::released);
}

TEST(MidiSustain, AReStruckNoteUnderThePedalRestartsItsVoice)
{
  PedalRig rig;
  rig.pedal(true);
  rig.engine.noteOn(5, 60, 0.0f, 0.8f);
  rig.render(4800);
  rig.engine.noteOff(5, 60);
  ASSERT_TRUE(rig.engine.isSustained(0));
  rig.engine.noteOn(5, 60, 0.0f, 0.8f); // the same id lands on its slot
  EXPECT_FALSE(rig.engine.isSustained(0));
  EXPECT_EQ(rig.engine.voiceView(0).gainStage, GainEnvelope::Stage::attack);
  // Its note-off under the pedal marks it again; the pedal releases it.
  rig.engine.noteOff(5, 60);
  EXPECT_TRUE(rig.engine.isSustained(0));
  rig.pedal(false);
  EXPECT_EQ(rig.engine.voiceView(0).state, Voice::State::released);
}

TEST(MidiSustain, AReleasedNoteIsNotCaughtByAPedalPressedLater)
{
  PedalRig rig;
  rig.engine.noteOn(1, 60, 0.0f, 0.8f);
  rig.render(4800);
  rig.engine.noteOff(1, 60);
  rig.pedal(true);
  rig.engine.noteOff(1, 60); // a repeated note-off: nothing to hold any more
  EXPECT_FALSE(rig.engine.isSustained(0));
  rig.render(9600);
  EXPECT_FALSE(rig.sounding(0));
}

TEST(MidiSustain, AStolenVoiceLosesItsMark)
{
  PedalRig rig;
  rig.pedal(true);
  for (int i = 0; i < 32; ++i) rig.engine.noteOn(100 + i, static_cast<int16_t>(40 + i), 0.0f, 0.5f + i / 100.0f);
  rig.render(4800);
  for (int i = 0; i < 32; ++i) rig.engine.noteOff(100 + i, 0);
  for (size_t slot = 0; slot < SynthEngine::voiceCount; ++slot) ASSERT_TRUE(rig.engine.isSustained(slot));
  // Slot 0 holds the quietest voice: the 33rd note steals it.
  rig.engine.noteOn(999, 90, 0.0f, 1.0f);
  ASSERT_EQ(rig.engine.voiceView(0).noteId, 999);
  EXPECT_FALSE(rig.engine.isSustained(0));
  rig.pedal(false);
  EXPECT_EQ(rig.engine.voiceView(0).state, Voice::State::held) << "the new note is not released with the pedal";
  EXPECT_EQ(rig.engine.voiceView(1).state, Voice::State::released);
}
