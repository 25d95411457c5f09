// SPDX-License-Identifier: GPL-3.0-or-later
// The engine as it plays (voices in SIMD lanes, steal tails alongside the
// block) against the scalar reference engine: over a table of patches and of
// event scripts, every output sample is the same bit for bit, on every SIMD
// target the build compiled that the CPU runs, under flush-to-zero; and
// every factory preset as stored, over chords, steals and a long hold.

#include "dsp/denormalmode.h"
#include "dsp/lanes/lanetargets.h"
#include "dsp/synthengine.h"
#include "presettext.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

using namespace Steinberg::Synth;

namespace {

// apply runs once on each engine, after setup and before the first block. The table's patches
// change only the fields they name and leave the rest at the defaults; a factory preset replaces
// the whole block.
struct Patch {
  std::string name;
  std::function<void(ParameterBlock&)> apply;
};

// The table holds 14 named patches, 11 PTR orders and 40 filter combinations, and expectSame plays
// each of the 65 with each script it is given, so one more row costs time on every target.
// HoldsPastTwelveSeconds picks patches by name: a name changed here must be changed there as well.
std::vector<Patch> patches()
{
  std::vector<Patch> table = {
      {"default", [](ParameterBlock&) {}},
      {"sine both",
       [](ParameterBlock& p) {
         p.osc1PTROrder = 11;
         p.osc2PTROrder = 11;
       }},
      {"ratio sync and its envelope",
       [](ParameterBlock& p) {
         p.osc1SyncType = 1;
         p.osc1Sync = 0.4;
         p.modEnvAttack = 0.2;
         p.modEnvToSync1 = 0.5;
       }},
      {"fixed master, fixed slave",
       [](ParameterBlock& p) {
         p.osc1SyncType = 2;
         p.osc2SyncType = 3;
         p.modEnvToFreq1 = 0.3;
         p.lfoToSync2 = 0.3;
       }},
      {"all FM routes",
       [](ParameterBlock& p) {
         p.fmOsc1ToSync1 = 0.5;
         p.fmOsc1ToFreq2 = 0.4;
         p.fmOsc2ToSync1 = 0.3;
         p.osc2Semi = 0.7;
       }},
      {"LFO and noise",
       [](ParameterBlock& p) {
         p.lfoFrequency = 0.8;
         p.modNoise = 0.6;
         p.lfoToFreq1 = 0.2;
         p.lfoToFreq2 = 0.25;
         p.lfoToSync1 = 0.3;
       }},
      {"gain curve and velocity",
       [](ParameterBlock& p) {
         p.gainEnvCurve = 0.8;
         p.gainAttack = 0.1;
       }},
      {"key follow",
       [](ParameterBlock& p) {
         p.cutoff = 0.3;
         p.keyToCutoff = 0.9;
         p.keyToFeedback = 0.8;
         p.feedback = 0.2;
       }},
      {"filter envelope sweep",
       [](ParameterBlock& p) {
         p.cutoff = 0.35;
         p.cutoffAmount = 0.9;
         p.resonanceAmount = 0.7;
         p.filterEnvDecay = 0.3;
       }},
      {"dirty buffer",
       [](ParameterBlock& p) {
         p.dirtyBuffer = true;
         p.fmOsc1ToFreq2 = 0.3;
         p.cutoff = 0.5;
       }},
      {"phase lock and invert",
       [](ParameterBlock& p) {
         p.osc1PhaseLock = true;
         p.osc1Phase = 0.3;
         p.osc2PhaseLock = true;
         p.osc2Invert = true;
         p.osc2Cent = 0.6;
       }},
      {"short envelopes",
       [](ParameterBlock& p) {
         p.gainAttack = 0.0;
         p.gainDecay = 0.1;
         p.gainSustain = 0.2;
         p.gainRelease = 0.0;
       }},
      {"long modulation attack that overflows unread",
       [](ParameterBlock& p) {
         // ModEnvelope's power overflows only seconds into a long attack, which the short scripts
         // do not reach; the 13 s hold plays this patch for that reason. Unlike the next patch, it
         // sets no amount that routes the envelope anywhere.
         p.modEnvAttack = 1.0;
         p.modEnvCurve = 1.0;
         p.osc1SyncType = 1;
       }},
      {"steep modulation envelope at full depth",
       [](ParameterBlock& p) {
         p.modEnvAttack = 0.05;
         p.modEnvCurve = 1.0;
         p.modEnvToFreq1 = 1.0;
         p.modEnvToSync2 = 1.0;
         p.osc2SyncType = 1;
         p.lfoToFreq2 = 0.2;
       }},
  };
  // Every PTR order on oscillator 1, with oscillator 2 an order apart.
  for (int order = 0; order <= 10; ++order)
    table.push_back({"PTR order " + std::to_string(order), [order](ParameterBlock& p) {
                       // The order is captured by value because the function runs long after the
                       // loop has ended. Oscillator 2 is three orders ahead and wraps at 12: order
                       // 8 pairs with 11, order 9 with 0. The modulo 4 takes oscillator 1 through
                       // sync types 0 to 3 along the way.
                       p.osc1PTROrder = order;
                       p.osc2PTROrder = (order + 3) % 12;
                       p.osc1SyncType = order % 4;
                     }});
  // Every filter type with every shaper, feedback on and off.
  for (int type = 0; type <= 4; ++type)
    for (int shaper = 0; shaper <= 3; ++shaper)
      for (double feedback : {0.0, 0.4})
        table.push_back({"filter " + std::to_string(type) + ", shaper " + std::to_string(shaper)
                             + (feedback > 0.0 ? ", feedback" : ""),
                         [=](ParameterBlock& p) {
                           // 5 types, 4 shapers and 2 feedback amounts make 40 patches. The
                           // cutoff, resonance and saturation below are the same in all of them,
                           // so only those three choices vary.
                           p.filterType = type;
                           p.filterShaper = shaper;
                           p.feedback = feedback;
                           p.cutoff = 0.45;
                           p.resonance = 0.7;
                           p.saturation = 0.6;
                         }});
  return table;
}

// Events play in list order, not sorted by offset. The offset counts samples from the start of the
// block and may be negative or lie past its end, which offsetsAndRetriggers does on purpose.
struct NoteEvent {
  int64_t offset;
  enum Kind { on, off } kind;
  int32_t id;
  int16_t pitch;
  float velocity = 0.8f;
};

// length must not exceed 4096, the size of the output buffers in firstDifference.
struct ScriptBlock {
  size_t length;
  std::vector<NoteEvent> events;
  std::function<void(ParameterBlock&)> change = nullptr; // before the block
};

// The blocks play end to end on one pair of engines, so notes, tails and parameter changes carry
// over from block to block.
struct Script {
  const char* name;
  double rate;
  std::vector<ScriptBlock> blocks;
};

// Callers pass a duration divided by the block length, which rounds down: 9600 / 4096 gives 2
// blocks, 8192 samples. The same script is therefore somewhat shorter at large block sizes.
std::vector<ScriptBlock> repeat(size_t count, size_t length)
{
  return std::vector<ScriptBlock>(count, ScriptBlock {length, {}});
}

void append(std::vector<ScriptBlock>& to, std::vector<ScriptBlock> more)
{
  to.insert(to.end(), more.begin(), more.end());
}

Script chordsAndReleases(size_t block)
{
  Script s {"chords and releases", 48000.0, {}};
  s.blocks.push_back({block, {{0, NoteEvent::on, 1, 48}, {0, NoteEvent::on, 2, 55}, {0, NoteEvent::on, 3, 60}}});
  append(s.blocks, repeat(9600 / block, block));
  // One note ends and another begins at the same sample while two more keep sounding, so voices in
  // different stages run side by side.
  s.blocks.push_back({block, {{0, NoteEvent::off, 2, 55}, {0, NoteEvent::on, 4, 67, 0.5f}}});
  append(s.blocks, repeat(4800 / block, block));
  s.blocks.push_back({block, {{0, NoteEvent::off, 1, 0}, {0, NoteEvent::off, 3, 0}, {0, NoteEvent::off, 4, 0}}});
  append(s.blocks, repeat(24000 / block, block));
  return s;
}

// Bursts of note-ons over full voices, some in one block, some spread, so
// that tails overlap, share frozen inputs and, with 40 at once, overflow the
// tail pool.
Script stealBursts(size_t block, double rate)
{
  Script s {"steal bursts", rate, {}};
  std::vector<NoteEvent> fill;
  // Offsets run from 0 to 93, which spreads the notes over a 512-sample block. With 37-sample
  // blocks those from i = 13 on, at 39, lie past the end.
  for (int i = 0; i < 32; ++i) fill.push_back({i * 3, NoteEvent::on, 100 + i, static_cast<int16_t>(36 + i)});
  s.blocks.push_back({block, fill});
  append(s.blocks, repeat(4800 / block, block));
  std::vector<NoteEvent> burst;
  // The offsets go 0, 1, 2, 0, 1, 2, so the 40 new ids crowd into three samples and the list steps
  // back in time between groups.
  for (int i = 0; i < 40; ++i)
    burst.push_back({static_cast<int64_t>(i % 3), NoteEvent::on, 200 + i, static_cast<int16_t>(40 + i)});
  s.blocks.push_back({block, burst});
  // Each of these blocks steals for a new note and releases one note of the burst. The modulo
  // keeps both offsets inside the block: at k = 4 and length 37 the note-on is at 28 and the
  // note-off at 44 - 37 = 7, again out of order.
  for (int k = 0; k < 12; ++k)
    s.blocks.push_back({block,
                        {{static_cast<int64_t>(k * 7 % block), NoteEvent::on, 300 + k, static_cast<int16_t>(50 + k)},
                         {static_cast<int64_t>(k * 11 % block), NoteEvent::off, 200 + k, 0}}});
  append(s.blocks, repeat(9600 / block, block));
  return s;
}

// Notes at sample offsets, out of order and past the end; retriggered ids;
// ids as the processor makes them for hosts without ids.
Script offsetsAndRetriggers(size_t block)
{
  Script s {"offsets and retriggers", 48000.0, {}};
  s.blocks.push_back({block, {{37, NoteEvent::on, 1, 60}, {5, NoteEvent::on, 2, 64}, {100000, NoteEvent::on, 3, 67}}});
  append(s.blocks, repeat(2400 / block, block));
  // Id 1 is played again while it sounds, a note-off comes at a negative offset, and pitch 72 gets
  // the id -2 - 72 = -74. The block after the pause plays -74 again and then releases it at offset
  // 9.
  s.blocks.push_back(
      {block, {{1, NoteEvent::on, 1, 62}, {-4, NoteEvent::off, 2, 64}, {3, NoteEvent::on, -2 - 72, 72}}});
  append(s.blocks, repeat(2400 / block, block));
  s.blocks.push_back(
      {block, {{2, NoteEvent::on, -2 - 72, 72}, {9, NoteEvent::off, -2 - 72, 72}, {9, NoteEvent::off, 1, 0}}});
  append(s.blocks, repeat(9600 / block, block));
  return s;
}

// The sustain pedal, a pitch bend and a volume glide, with parameter jumps.
Script pedalAndBend(size_t block)
{
  Script s {"pedal, bend and parameter changes", 44100.0, {}};
  s.blocks.push_back(
      {block, {{0, NoteEvent::on, 1, 50}, {0, NoteEvent::on, 2, 57}}, [](ParameterBlock& p) { p.sustainPedal = 1; }});
  append(s.blocks, repeat(2205 / block, block));
  // The keys are let go while the pedal is down, and three parameters jump in the same block, so
  // the glides run on voices that already have their note-off.
  s.blocks.push_back({block, {{0, NoteEvent::off, 1, 0}, {0, NoteEvent::off, 2, 0}}, [](ParameterBlock& p) {
                        p.pitchBend = 0.9;
                        p.volume = 0.6;
                        p.cutoff = 0.4;
                      }});
  append(s.blocks, repeat(4410 / block, block));
  // The pedal comes up in the block that starts a new note. play applies the change before it
  // handles the events, so the note already meets the raised pedal.
  s.blocks.push_back({block, {{0, NoteEvent::on, 3, 62}}, [](ParameterBlock& p) {
                        p.sustainPedal = 0;
                        p.pitchBend = 0.2;
                        p.osc1Semi = 0.6;
                      }});
  append(s.blocks, repeat(8820 / block, block));
  return s;
}

// A chord held past 12 s, where the modulation envelope's decay leaves the
// normal doubles.
Script longHold()
{
  Script s {"hold past 12 s", 48000.0, {}};
  s.blocks.push_back(
      {4096, {{0, NoteEvent::on, 1, 45}, {0, NoteEvent::on, 2, 52}, {0, NoteEvent::on, 3, 57}}, [](ParameterBlock& p) {
         p.gainDecay = 1.0;
         p.gainSustain = 1.0;
       }});
  // 13 * 48000 / 4096 rounds down to 152 blocks. With the first one that is 153 * 4096 = 626688
  // samples, 13.06 s, still past the 12 s mark.
  append(s.blocks, repeat(13 * 48000 / 4096, 4096));
  return s;
}

// An eight-note chord held for 4 s and let go, at 44.1 kHz in blocks that
// are no power of two, so that a preset's slow envelopes and its modulation
// envelope's long fall are played the way a pad is held.
Script presetHold()
{
  Script s {"eight notes held for 4 s", 44100.0, {}};
  std::vector<NoteEvent> chord;
  // Pitches climb in fifths from 36 to 85 and velocities from 0.3 to 0.93, with starts 5 samples
  // apart, so no two voices are in the same state.
  for (int i = 0; i < 8; ++i)
    chord.push_back({i * 5, NoteEvent::on, 1 + i, static_cast<int16_t>(36 + 7 * i), 0.3f + 0.09f * i});
  s.blocks.push_back({441, chord});
  append(s.blocks, repeat(4 * 44100 / 441, 441));
  std::vector<NoteEvent> release;
  for (int i = 0; i < 8; ++i) release.push_back({i * 13, NoteEvent::off, 1 + i, 0});
  // The note-offs fall 13 samples apart, up to offset 91, and the 200 blocks of 10 ms after them
  // give the releases 2 s to play out.
  s.blocks.push_back({441, release});
  append(s.blocks, repeat(2 * 44100 / 441, 441));
  return s;
}

// The order matters. The change must precede prepareBlock, which hands the parameters to the
// engine. startBlock is given the output pointers, and renderTo advances to an event's offset
// before the note is applied, so the note takes effect there. finishBlock completes the block, and
// the buffers must stay valid until then.
void play(SynthEngine& engine, const ScriptBlock& block, std::vector<float>& left, std::vector<float>& right)
{
  if (block.change) block.change(engine.parameters);
  engine.prepareBlock(120.0);
  engine.startBlock(block.length, left.data(), right.data());
  for (const NoteEvent& e : block.events) {
    engine.renderTo(e.offset);
    if (e.kind == NoteEvent::on)
      engine.noteOn(e.id, e.pitch, 0.0f, e.velocity);
    else
      engine.noteOff(e.id, e.pitch);
  }
  engine.finishBlock();
}

// Where the two engines first differ, or "" when they never do.
std::string firstDifference(const Patch& patch, const Script& script, float& peak)
{
  // This must outlive the loop below. Both engines have to run under the same flush-to-zero mode,
  // or tiny values would differ for reasons that have nothing to do with the lanes.
  const FlushDenormals denormals;
  // Fresh engines for each pair of patch and script: nothing left over from an earlier run can
  // hide or cause a difference.
  SynthEngine lanes(VoiceEngine::lanes), scalar(VoiceEngine::scalar);
  for (SynthEngine* e : {&lanes, &scalar}) {
    e->setup(script.rate);
    patch.apply(e->parameters);
  }
  std::vector<float> la(4096), ra(4096), ls(4096), rs(4096);
  size_t at = 0;
  for (const ScriptBlock& block : script.blocks) {
    play(lanes, block, la, ra);
    play(scalar, block, ls, rs);
    for (size_t i = 0; i < block.length; ++i) {
      // The peak is taken from the scalar engine's left channel. After an early return it covers
      // only the samples up to the difference.
      peak = std::max(peak, std::abs(ls[i]));
      // Comparing bytes is stricter than ==: it tells 0 from -0, and it accepts a not-a-number
      // only when both engines produce the same bits. The message prints six decimals, so two
      // values that differ may read the same in it.
      if (std::memcmp(&la[i], &ls[i], sizeof(float)) != 0 || std::memcmp(&ra[i], &rs[i], sizeof(float)) != 0)
        return "sample " + std::to_string(at + i) + ": lanes " + std::to_string(la[i]) + ", scalar "
               + std::to_string(ls[i]);
    }
    at += block.length;
  }
  return "";
}

// The parameter is one SIMD target. It is forced for the length of a test and released afterwards,
// since the setting would otherwise carry over into whatever test runs next.
class LaneOracle : public ::testing::TestWithParam<int64_t> {
protected:
  void SetUp() override { forceLaneTarget(GetParam()); }
  void TearDown() override { releaseLaneTarget(); }

  // The checks are EXPECT, so one failing patch does not stop the rest of the table. requireSound
  // guards against an empty success: two silent engines agree on every sample.
  void expectSame(const std::vector<Script>& scripts, bool requireSound = true)
  {
    for (const Patch& patch : patches()) {
      for (const Script& script : scripts) {
        float peak = 0.0f;
        const std::string difference = firstDifference(patch, script, peak);
        EXPECT_EQ(difference, "") << patch.name << ", " << script.name << " on " << laneTargetName();
        if (requireSound) {
          EXPECT_GT(peak, 0.0f) << patch.name << ", " << script.name;
        }
      }
    }
  }
};

TEST_P(LaneOracle, ChordsAndReleasesAtEveryBlockSize)
{
  // Block length 1 puts a block boundary at every sample, and 4096 fills the comparison buffers
  // completely.
  expectSame({chordsAndReleases(1), chordsAndReleases(64), chordsAndReleases(4096)});
}

TEST_P(LaneOracle, StealBurstsAtSeveralRates)
{
  // The 37-sample blocks end in the middle of tails and leave part of the first chord past the
  // block's end; the longer ones hold the whole chord and many steals at once.
  expectSame({stealBursts(512, 48000.0), stealBursts(37, 44100.0), stealBursts(1024, 96000.0)});
}

TEST_P(LaneOracle, OffsetsRetriggersPedalAndBend) { expectSame({offsetsAndRetriggers(256), pedalAndBend(100)}); }

TEST_P(LaneOracle, HoldsPastTwelveSeconds)
{
  // A few patches: the hold is long.
  const std::vector<Patch> all = patches();
  const FlushDenormals denormals;
  for (const char* name : {"ratio sync and its envelope", "all FM routes", "default",
                           "steep modulation envelope at full depth", "long modulation attack that overflows unread"}) {
    for (const Patch& patch : all) {
      if (patch.name != name) continue;
      float peak = 0.0f;
      EXPECT_EQ(firstDifference(patch, longHold(), peak), "") << name;
      EXPECT_GT(peak, 0.0f);
    }
  }
}

// One instance of each test is made per target that laneTargets() returns, with the target's name
// as the suffix, so a failure shows which target differed.
INSTANTIATE_TEST_SUITE_P(Lanes, LaneOracle, ::testing::ValuesIn(laneTargets()),
                         [](const auto& info) { return std::string(laneTargetName(info.param)); });

// Each factory preset (Category/Name) on each target.
class FactoryPresetOracle : public ::testing::TestWithParam<std::tuple<int64_t, std::string>> {
protected:
  void SetUp() override { forceLaneTarget(std::get<0>(GetParam())); }
  void TearDown() override { releaseLaneTarget(); }
};

TEST_P(FactoryPresetOracle, PlaysAsTheScalarEngine)
{
  const std::string& preset = std::get<1>(GetParam());
  // The preset is read once and copied into both engines by the patch below, so they start from
  // identical parameters.
  const ParameterBlock stored =
      presettext::presetParameters(std::string(ZEMBREL_PRESET_SOURCES) + "/" + preset + ".txt");
  const Patch patch {preset, [stored](ParameterBlock& p) { p = stored; }};
  // Besides the chords, steals are played at two rates with long and short blocks, and presetHold
  // leaves slow envelopes time to develop.
  for (const Script& script :
       {chordsAndReleases(512), stealBursts(512, 48000.0), stealBursts(64, 96000.0), presetHold()}) {
    float peak = 0.0f;
    EXPECT_EQ(firstDifference(patch, script, peak), "") << preset << ", " << script.name << " on " << laneTargetName();
    EXPECT_GT(peak, 0.0f) << preset << ", " << script.name;
  }
}

// Each target is combined with each preset. Preset names contain a slash, which a test name must
// not, so presetIdentifier supplies that part of the name.
INSTANTIATE_TEST_SUITE_P(Factory, FactoryPresetOracle,
                         ::testing::Combine(::testing::ValuesIn(laneTargets()),
                                            ::testing::ValuesIn(presettext::presetNames(ZEMBREL_PRESET_SOURCES))),
                         [](const auto& info) {
                           return std::string(laneTargetName(std::get<0>(info.param))) + "_"
                                  + presettext::presetIdentifier(std::get<1>(info.param));
                         });

} // namespace
