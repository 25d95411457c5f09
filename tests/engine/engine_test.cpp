// SPDX-License-Identifier: GPL-3.0-or-later
#include "enginetesting.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Steinberg::Synth;
using Steinberg::Synth::enginetest::EngineRig;

namespace {

// Quick attack and a held sustain, so that every note is past its attack
// after a few milliseconds.
void shortAttack(ParameterBlock& p)
{
  p.gainAttack = 0.0;
  p.gainDecay = 0.2;
}

// On an empty engine note i lands in slot i, under id firstId + i and pitch 36 + i. A count of 32
// takes all the voices, so the next new id has to steal. RestartingASoundingIdDoesNotUseTheRing
// counts on this layout: id 110 sits in slot 10.
void fill(SynthEngine& e, int count, float velocity = 0.8f, int firstId = 100)
{
  for (int i = 0; i < count; ++i) e.noteOn(firstId + i, static_cast<int16_t>(36 + i), 0.0f, velocity);
}

} // namespace

TEST(EngineSetup, TransitionBufferLengthFollowsTheRate)
{
  // The expected length is 5 ms of samples plus one, rounded down: 44100 * 0.005 + 1 = 221.5 gives
  // 221. The ramp is 40 ms, 0.04 * 44100 = 1764. At 10 Hz both would fall below one sample (0.05
  // and 0.4), and the row pins them to 1.
  const struct {
    double rate;
    size_t length;
    float ramp;
  } cases[] = {{44100, 221, 1764.0f}, {48000, 241, 1920.0f}, {96000, 481, 3840.0f}, {10, 1, 1.0f}};
  for (const auto& c : cases) {
    SynthEngine e;
    e.setup(c.rate);
    EXPECT_EQ(e.transitionBuffer().samples.size(), c.length) << c.rate;
    EXPECT_FLOAT_EQ(e.rampLengthSamples(), c.ramp) << c.rate;
    for (size_t i = 0; i < SynthEngine::voiceCount; ++i) EXPECT_EQ(e.voiceView(i).state, Voice::State::free);
  }
}

TEST(EngineSetup, BeforeSetupEverythingIsSilentAndSafe)
{
  SynthEngine e;
  e.noteOn(1, 60, 0.0f, 1.0f);
  e.noteOff(1, 60);
  e.prepareBlock(120.0);
  float left[64], right[64];
  // The buffers start at 7 so that the zeros checked below must have been written by process, not
  // left over.
  std::fill(left, left + 64, 7.0f);
  std::fill(right, right + 64, 7.0f);
  e.process(64, left, right);
  for (int i = 0; i < 64; ++i) {
    EXPECT_EQ(left[i], 0.0f);
    EXPECT_EQ(right[i], 0.0f);
  }
  // Null outputs have no result to compare; the check is that the call returns.
  e.process(64, nullptr, nullptr);
}

TEST(EngineSetup, ShrinkingTheBufferUnderAPlayingTailKeepsPositionsValid)
{
  EngineRig rig(96000.0);
  shortAttack(rig.engine.parameters);
  rig.engine.prepareBlock(120.0);
  fill(rig.engine, 32);
  rig.render(4000, 300);
  rig.engine.noteOn(999, 80, 0.0f, 1.0f); // steal: tail in the 481-sample ring
  rig.render(400, 400);                   // readPos now near 400
  ASSERT_TRUE(rig.engine.transitionBuffer().active);
  // The ring shrinks from 481 to 221 samples while readPos stands near 400. Kept as it was, the
  // position would index past the new end, so setup has to bring both positions back below 221.
  rig.engine.setup(44100.0);
  const auto& t = rig.engine.transitionBuffer();
  EXPECT_EQ(t.samples.size(), 221u);
  EXPECT_LT(t.readPos, 221u);
  EXPECT_LT(t.endPos, 221u);
  const auto out = rig.render(2000);
  for (float v : out) ASSERT_TRUE(std::isfinite(v));
}

TEST(EngineNotes, OutputIsExactlyZeroWithoutVoices)
{
  EngineRig rig;
  const auto out = rig.render(5000);
  for (float v : out) ASSERT_EQ(v, 0.0f);
}

TEST(EngineNotes, BothChannelsCarryTheSameMonoSignal)
{
  EngineRig rig;
  rig.engine.prepareBlock(120.0);
  rig.engine.noteOn(1, 60, 0.0f, 1.0f);
  std::vector<float> l(512), r(512);
  for (int b = 0; b < 10; ++b) {
    rig.engine.prepareBlock(120.0);
    rig.engine.process(512, l.data(), r.data());
    // The comparison is exact: the right channel must be the same samples, not just close ones.
    ASSERT_EQ(l, r);
  }
  // This looks at the last block alone. It keeps the test from passing on two equal but silent
  // channels.
  EXPECT_GT(enginetest::peak(l), 0.01f);
}

TEST(EngineNotes, PitchAndTuningGiveTheNoteFrequency)
{
  // Tuning is in cents, so the frequency is 440 * 2^((pitch - 69) / 12 + tuning / 1200). Pitch 69
  // with 100 cents is one semitone up, 466.16 Hz; with -1200 cents it is an octave down, 220 Hz.
  const struct {
    int16_t pitch;
    float tuning, frequency;
  } cases[] = {{69, 0, 440.0f}, {69, 100, 466.16376f}, {81, 0, 880.0f}, {0, 0, 8.175799f}, {69, -1200, 220.0f}};
  for (const auto& c : cases) {
    EngineRig rig;
    rig.engine.noteOn(5, c.pitch, c.tuning, 1.0f);
    EXPECT_NEAR(rig.engine.voiceView(0).frequency, c.frequency, c.frequency * 2e-6) << c.pitch;
    EXPECT_FLOAT_EQ(rig.engine.voiceView(0).note01, c.pitch / 127.0f);
  }
}

TEST(EngineNotes, SlotsByNoteId)
{
  EngineRig rig;
  SynthEngine& e = rig.engine;
  e.noteOn(10, 60, 0, 1);
  e.noteOn(11, 62, 0, 1);
  e.noteOn(12, 64, 0, 1);
  EXPECT_EQ(e.voiceView(0).noteId, 10);
  EXPECT_EQ(e.voiceView(2).noteId, 12);

  // A repeated id restarts its own voice when no free slot comes first.
  rig.render(2000);
  // Slots are searched from 0 up. Slot 0 is busy with id 10, slot 1 carries id 11 and is met
  // before the free slot 3, so the note restarts there. Pitch 70 is one semitone above 440 Hz.
  e.noteOn(11, 70, 0, 1);
  EXPECT_EQ(e.voiceView(1).frequency, 440.0f * std::pow(2.0f, 1.0f / 12.0f));
  EXPECT_EQ(e.voiceView(3).state, Voice::State::free);

  // A free slot before the id's slot wins.
  e.noteOff(10, 60);
  // The released voice has to finish before its slot counts as free, hence the long render and the
  // ASSERT after it.
  rig.render(30000);
  ASSERT_EQ(e.voiceView(0).state, Voice::State::free);
  e.noteOn(12, 40, 0, 1);
  EXPECT_EQ(e.voiceView(0).noteId, 12);

  // Note-offs release by id; an unknown id changes nothing.
  e.noteOff(4711, 60);
  EXPECT_EQ(e.voiceView(1).state, Voice::State::held);
  // The pitch passed here is 0, not the 70 that is playing: a note-off is matched by id alone.
  e.noteOff(11, 0);
  EXPECT_EQ(e.voiceView(1).state, Voice::State::released);
}

TEST(EngineNotes, OneSharedIdPlaysOneVoiceAtATime)
{
  EngineRig rig;
  // 40 notes are more than the 32 voices. Slot 0 carries id -1 and is met first, so each note
  // restarts it and no voice is ever stolen.
  for (int i = 0; i < 40; ++i) {
    rig.engine.noteOn(-1, static_cast<int16_t>(40 + i), 0, 1);
    rig.render(64);
  }
  for (size_t s = 1; s < SynthEngine::voiceCount; ++s) EXPECT_EQ(rig.engine.voiceView(s).state, Voice::State::free);
  EXPECT_FALSE(rig.engine.transitionBuffer().active);
  rig.engine.noteOff(-1, 0);
  EXPECT_EQ(rig.engine.voiceView(0).state, Voice::State::released);
}

TEST(EngineStealing, TheQuietestVoiceOutOfItsAttackIsTaken)
{
  EngineRig rig;
  shortAttack(rig.engine.parameters);
  rig.engine.prepareBlock(120.0);
  for (int i = 0; i < 32; ++i) {
    // Slots 5 and 9 get the same low velocity, which makes them tie as the quietest and shows how
    // a tie is settled.
    const float velocity = (i == 5 || i == 9) ? 0.3f : 0.9f;
    rig.engine.noteOn(100 + i, static_cast<int16_t>(40 + i), 0.0f, velocity);
  }
  // 100 ms is enough for all voices to leave their attack; a voice still in it would not be a
  // candidate.
  rig.render(4410);
  rig.engine.noteOn(500, 90, 0.0f, 1.0f);
  EXPECT_EQ(rig.engine.voiceView(5).noteId, 500) << "equal lowest gains: the lower slot";
  EXPECT_EQ(rig.engine.voiceView(9).noteId, 109);
  EXPECT_TRUE(rig.engine.transitionBuffer().active);
}

TEST(EngineStealing, SlotZeroWhenEveryVoiceIsInItsAttack)
{
  EngineRig rig;
  rig.engine.parameters.gainAttack = 1.0; // 16 s
  rig.engine.prepareBlock(120.0);
  fill(rig.engine, 32);
  // 1000 samples are about 23 ms of a 16 s attack, so the search for a voice past its attack finds
  // none and falls back to slot 0.
  rig.render(1000);
  rig.engine.noteOn(777, 90, 0.0f, 1.0f);
  EXPECT_EQ(rig.engine.voiceView(0).noteId, 777);
}

TEST(EngineStealing, TheTailIsFadedInTheRingWithoutAStep)
{
  // Two engines play the same 32 notes; one gets a silent 33rd note (velocity
  // 0), so the difference between them is the stolen voice alone: it goes on
  // from the ring at full weight and fades out with the raised cosine.
  EngineRig stealing, reference;
  for (EngineRig* rig : {&stealing, &reference}) {
    shortAttack(rig->engine.parameters);
    rig->engine.prepareBlock(120.0);
    fill(rig->engine, 32);
    rig->render(8820, 441);
  }
  stealing.engine.noteOn(999, 100, 0.0f, 0.0f);
  const auto& ring = stealing.engine.transitionBuffer();
  ASSERT_TRUE(ring.active);
  const auto a = stealing.render(441, 441);
  const auto b = reference.render(441, 441);
  EXPECT_FALSE(ring.active) << "all 221 tail samples played";

  ASSERT_GT(enginetest::peak(b), 0.05f);
  // One voice at velocity 0.8: two oscillators at most 1 each, master 0.1417.
  const float voiceBound = 0.8f * 2.2f * 0.1417f;
  for (size_t i = 0; i < 221; ++i) {
    // The ring plays the stolen voice x at weight w and the reference plays it at 1, so the
    // outputs differ by (1 - w) * x. w is 1 at sample 0, about 0.5 at sample 110 and near 0 at
    // 220, so the allowed difference grows from nothing to the full voice.
    const float w = (std::cos(3.14159265f * i / 221.0f) + 1.0f) / 2.0f;
    ASSERT_LE(std::abs(a[i] - b[i]), (1.0f - w) * voiceBound + 1e-4f) << i;
  }
  EXPECT_NEAR(a[0], b[0], 1e-4f);
  float stolenLevel = 0.0f;
  // Past the tail the reference still plays the voice. A clear difference here proves that the
  // bound above was not met merely because nothing was stolen.
  for (size_t i = 221; i < a.size(); ++i) stolenLevel = std::max(stolenLevel, std::abs(a[i] - b[i]));
  EXPECT_GT(stolenLevel, 0.01f) << "after the tail the stolen voice is gone";
}

TEST(EngineStealing, NotesThatNeverSoundedLeaveNoTail)
{
  // More notes at one sample than there are voices: each extra note steals
  // a voice whose note began at that sample, and such a voice has nothing
  // to fade out. Their tails used to pile up in the ring: 1,024 notes
  // peaked 40 dB above 32.
  auto peakOf = [](int notes) {
    EngineRig rig(48000.0);
    rig.render(512);
    for (int i = 0; i < notes; ++i) rig.engine.noteOn(1000 + i, 60, 0.0f, 1.0f);
    return enginetest::peak(rig.render(48000));
  };
  const float voices = peakOf(32);
  ASSERT_GT(voices, 0.1f);
  for (int notes : {33, 128, 1024}) {
    SCOPED_TRACE(notes);
    // 0.1 dB allows a peak about 1.2 % higher. However many notes arrive, 32 equal voices remain,
    // so the extra ones must add nothing. A lower peak passes too.
    EXPECT_LE(20.0 * std::log10(peakOf(notes) / voices), 0.1);
  }
}

TEST(EngineStealing, RestartingASoundingIdDoesNotUseTheRing)
{
  EngineRig rig;
  fill(rig.engine, 32);
  rig.render(2000);
  rig.engine.noteOn(110, 60, 0.0f, 1.0f);
  EXPECT_FALSE(rig.engine.transitionBuffer().active);
  EXPECT_EQ(rig.engine.voiceView(10).state, Voice::State::held);
}

TEST(EngineLfo, ResetPhaseKeepsNotesAndSmoothers)
{
  EngineRig rig;
  rig.engine.noteOn(1, 60, 0, 1);
  rig.render(3000);
  const float cutoff = rig.engine.smoother(&ParameterBlock::cutoff).current;
  rig.engine.resetLfoPhase();
  EXPECT_EQ(rig.engine.modulation().phase(), 0.0f);
  EXPECT_EQ(rig.engine.voiceView(0).state, Voice::State::held);
  // No block runs between the two readings, so the smoother must hold the identical value, not a
  // near one.
  EXPECT_EQ(rig.engine.smoother(&ParameterBlock::cutoff).current, cutoff);
}

TEST(EngineParameters, PitchRatioMovesInWholeSemitones)
{
  // The first argument spans 48 semitones around 0.5, rounded down to a whole one: 0.49 gives
  // -0.48 and so -1, 0.52 gives 0.96 and so 0, 0.53 gives 1.44 and so 1. The second adds -100 to
  // 100 cents, unrounded at its ends.
  EXPECT_EQ(pitchRatio(0.5f, 0.5f), 1.0f);
  EXPECT_FLOAT_EQ(pitchRatio(0.49f, 0.5f), std::pow(2.0f, -1.0f / 12));
  EXPECT_EQ(pitchRatio(0.52f, 0.5f), 1.0f);
  EXPECT_FLOAT_EQ(pitchRatio(0.53f, 0.5f), std::pow(2.0f, 1.0f / 12));
  EXPECT_FLOAT_EQ(pitchRatio(0.5f, 1.0f), std::pow(2.0f, 1.0f / 12));
  EXPECT_FLOAT_EQ(pitchRatio(1.0f, 0.0f), std::pow(2.0f, (2400.0f - 100.0f) / 1200.0f));
}

TEST(EngineParameters, GainEnvelopeChangesReachSoundingNotesEachBlock)
{
  EngineRig rig;
  rig.engine.parameters.gainAttack = 0.0;
  rig.engine.parameters.gainDecay = 0.0;
  rig.engine.noteOn(1, 60, 0, 1);
  rig.render(4410);
  ASSERT_EQ(rig.engine.voiceView(0).gainStage, GainEnvelope::Stage::sustain);
  rig.engine.parameters.gainSustain = 1.0;
  // The note is already sustaining, so the new level can reach it only through prepareBlock. One
  // block of 4410 samples outlasts the 1764-sample ramp, and the full setting ends at 0.9995, not
  // 1.
  rig.render(4410, 4410);
  EXPECT_FLOAT_EQ(rig.engine.voiceView(0).sustainLevel, 0.9995f);
}

TEST(EngineParameters, InvertedOscillatorTwoCancelsOne)
{
  EngineRig rig;
  rig.engine.parameters.osc2Invert = true;
  rig.render(4096, 4096); // let the gains settle at +1 and -1
  rig.engine.noteOn(1, 60, 0, 1);
  const auto out = rig.render(8000);
  // Both oscillators produce the same samples, so gains of exactly +1 and -1 cancel to a true 0. A
  // note begun while the gains still glided would leave a remainder.
  EXPECT_EQ(enginetest::peak(out), 0.0f);
}
