// SPDX-License-Identifier: GPL-3.0-or-later
// The voice lanes against the scalar Voice: a table of patches crossed with
// event scripts, on every SIMD target the build compiled that the CPU runs.

#include "benchmarkpatches.h"
#include "lanetesting.h"

#include "dsp/lanes/lanetargets.h"

#include <algorithm>
#include <functional>
#include <random>

namespace Steinberg {
namespace Synth {
namespace {

using namespace LaneTesting;

struct Patch {
  std::string name;
  std::function<void(ParameterBlock&)> apply;
};

// The benchmarks' heavy patch: everything that costs at once.
void heavy(ParameterBlock& p) { benchmarkpatches::heavyPatch(p); }

std::vector<Patch> patchTable()
{
  std::vector<Patch> t;
  t.push_back({"default", [](ParameterBlock&) {}});
  t.push_back({"heavy", heavy});
  for (int order = 0; order <= 11; ++order)
    t.push_back({"order" + std::to_string(order), [order](ParameterBlock& p) {
                   p.osc1PTROrder = order;
                   p.osc2PTROrder = (order + 5) % 12;
                   p.fmOsc1ToFreq2 = 0.2;
                   p.osc2Semi = 0.6;
                 }});
  for (int sync = 0; sync <= 3; ++sync)
    t.push_back({"sync" + std::to_string(sync), [sync](ParameterBlock& p) {
                   p.osc1SyncType = sync;
                   p.osc2SyncType = (sync + 1) % 4;
                   p.osc1Sync = 0.3;
                   p.osc2Sync = 0.1;
                   p.modEnvAttack = 0.2;
                   p.modEnvToSync1 = 0.3;
                   p.modEnvToFreq2 = 0.2;
                   p.lfoToSync2 = 0.3;
                   p.lfoToFreq1 = 0.1;
                   p.modNoise = 0.5;
                 }});
  t.push_back({"fm1to1", [](ParameterBlock& p) {
                 p.fmOsc1ToSync1 = 0.7;
                 p.osc1SyncType = 1;
               }});
  t.push_back({"fm1to2", [](ParameterBlock& p) { p.fmOsc1ToFreq2 = 0.8; }});
  t.push_back({"fm2to1", [](ParameterBlock& p) {
                 p.fmOsc2ToSync1 = 0.6;
                 p.osc1SyncType = 2;
               }});
  for (int type = 0; type <= 4; ++type)
    for (int shaper = 0; shaper <= 3; ++shaper)
      for (int feedback = 0; feedback <= 1; ++feedback)
        t.push_back({"filter" + std::to_string(type) + "shaper" + std::to_string(shaper) + (feedback ? "fb" : ""),
                     [=](ParameterBlock& p) {
                       p.filterType = type;
                       p.filterShaper = shaper;
                       p.feedback = feedback ? 0.6 : 0.0;
                       p.saturation = 0.6;
                       p.cutoff = 0.6;
                       p.resonance = 0.7;
                       p.cutoffAmount = 0.7;
                       p.resonanceAmount = 0.4;
                       p.filterEnvAttack = 0.2;
                       p.filterEnvSustain = 0.3;
                       p.osc2Semi = 0.55;
                     }});
  t.push_back({"gainCurve", [](ParameterBlock& p) {
                 p.gainEnvCurve = 0.7;
                 p.gainAttack = 0.2;
               }});
  t.push_back({"gainCurveFeedback", [](ParameterBlock& p) {
                 p.gainEnvCurve = 0.4;
                 p.feedback = 0.3;
                 p.filterShaper = 2;
               }});
  t.push_back({"keyFollow", [](ParameterBlock& p) {
                 p.keyToCutoff = 0.9;
                 p.keyToFeedback = 0.8;
                 p.cutoff = 0.5;
                 p.filterShaper = 3;
               }});
  t.push_back({"keyFollowNegative", [](ParameterBlock& p) {
                 p.keyToCutoff = 0.1;
                 p.keyToFeedback = 0.2;
                 p.feedback = 0.4;
                 p.filterShaper = 1;
               }});
  t.push_back({"dirtyBuffer", [](ParameterBlock& p) {
                 p.dirtyBuffer = true;
                 p.feedback = 0.5;
                 p.filterShaper = 2;
                 p.fmOsc1ToFreq2 = 0.4;
               }});
  t.push_back({"phaseLock", [](ParameterBlock& p) {
                 p.osc1PhaseLock = true;
                 p.osc1Phase = 0.3;
                 p.osc2PhaseLock = true;
                 p.osc2Phase = 1.0;
               }});
  const double depths[] = {0.0, 0.3, 1.0};
  for (int which = 0; which < 4; ++which)
    for (double curve : {0.0, 0.5, 1.0})
      t.push_back(
          {"modEnv" + std::to_string(which) + "curve" + std::to_string(int(curve * 10)), [=](ParameterBlock& p) {
             p.modEnvAttack = 0.35;
             p.modEnvCurve = curve;
             p.osc1SyncType = 1;
             p.osc2SyncType = 3;
             double* d[] = {&p.modEnvToFreq1, &p.modEnvToSync1, &p.modEnvToFreq2, &p.modEnvToSync2};
             *d[which] = depths[1 + which % 2];
           }});
  t.push_back({"modEnvLongAttack", [](ParameterBlock& p) {
                 p.modEnvAttack = 1.0;
                 p.modEnvCurve = 1.0;
                 p.modEnvToFreq1 = 0.2;
               }});
  t.push_back({"modEnvNoDepth", [](ParameterBlock& p) {
                 p.modEnvAttack = 0.5;
                 p.modEnvCurve = 0.9;
               }});
  t.push_back({"lfoDepths", [](ParameterBlock& p) {
                 p.lfoToFreq1 = 0.3;
                 p.lfoToSync1 = 0.2;
                 p.lfoToFreq2 = 0.4;
                 p.lfoToSync2 = 0.5;
                 p.osc1SyncType = 1;
                 p.osc2SyncType = 1;
                 p.modNoise = 0.7;
                 p.lfoFrequency = 0.8;
               }});
  t.push_back({"silentOscillators", [](ParameterBlock& p) {
                 p.osc1Gain = 0.0;
                 p.osc2Gain = 0.0;
               }});
  t.push_back({"shortEnvelopes", [](ParameterBlock& p) {
                 p.gainAttack = 0.0;
                 p.gainDecay = 0.0;
                 p.gainRelease = 0.0;
                 p.gainSustain = 0.0;
                 p.filterEnvRelease = 0.0;
               }});
  return t;
}

// What one script does to the harness; it runs the samples itself.
using Script = void (*)(LaneHarness&);

void staggeredChord(LaneHarness& h)
{
  for (size_t lane = 0; lane < 8; ++lane) {
    h.noteOn(lane, int32_t(lane), 40 + int(lane) * 5, 0.3f + 0.08f * lane);
    h.run(300 + 37 * lane);
  }
  h.run(24000);
  for (size_t lane = 0; lane < 8; lane += 2) {
    h.release(lane);
    h.run(111);
  }
  h.run(30000);
  // Retrigger freed and sounding lanes; the freed ones carry their state.
  h.noteOn(0, 100, 61, 0.9f);
  h.noteOn(3, 103, 50, 0.5f);
  h.pitchBend = 1.0594631f;
  h.run(9000);
  h.pitchBend = 1.0f;
  for (size_t lane = 0; lane < 8; ++lane) h.release(lane);
  for (int k = 0; k < 200 && !h.allFree(); ++k) h.run(1000);
  EXPECT_TRUE(h.allFree());
  h.noteOn(5, 7, 72, 0.7f);
  h.run(5000);
}

// Note-ons in the middle of blocks, changed parameters between blocks, a
// frozen-input tail of a voice that is then stolen, and block size 1.
void stealsAndTails(LaneHarness& h)
{
  for (size_t lane = 0; lane < 8; ++lane) h.noteOn(lane, int32_t(lane), 48 + int(lane) * 3, 0.8f);
  h.run(4000, 64);
  h.renderTail(2, 241);
  h.noteOn(2, 50, 70, 0.6f);
  h.run(17);
  h.renderTail(6, 241);
  h.noteOn(6, 51, 33, 1.0f);
  h.parameters.cutoff = 0.3;
  h.parameters.osc2Gain = 0.4;
  h.parameters.gainSustain = 0.9;
  h.run(6000, 1);
  h.release(1);
  h.release(2);
  h.run(20000, 4096);
}

// A chord held past the point where the modulation envelope's decay factor
// falls below the smallest normal double.
void longHold(LaneHarness& h)
{
  h.parameters.gainDecay = 1.0;
  for (size_t lane = 0; lane < 8; ++lane) h.noteOn(lane, int32_t(lane), 36 + int(lane) * 7, 0.8f);
  h.run(size_t(13.0f * LaneHarness::rate));
}

class VoiceBankOracle : public ::testing::TestWithParam<int64_t> {
protected:
  void SetUp() override { forceLaneTarget(GetParam()); }
  void TearDown() override { releaseLaneTarget(); }

  void check(const Patch& patch, Script script)
  {
    ParameterBlock p;
    patch.apply(p);
    LaneHarness h(p);
    script(h);
    EXPECT_FALSE(h.mismatch.any) << patch.name << ": " << h.mismatch.what;
    // Oscillator gains of 0 may hold a script's voices silent throughout.
    if (std::string(patch.name) != "silentOscillators") {
      EXPECT_GT(h.peak, 0.0f) << patch.name;
    }
  }
};

TEST_P(VoiceBankOracle, staggeredChordOverEveryPatch)
{
  for (const auto& patch : patchTable()) check(patch, staggeredChord);
}

TEST_P(VoiceBankOracle, stealsTailsAndBlockSizesOverEveryPatch)
{
  for (const auto& patch : patchTable()) check(patch, stealsAndTails);
}

TEST_P(VoiceBankOracle, holdsLongerThanTwelveSeconds)
{
  const auto table = patchTable();
  for (const auto& patch : table)
    if (patch.name == "default" || patch.name == "heavy" || patch.name == "modEnv1curve10"
        || patch.name == "modEnvLongAttack")
      check(patch, longHold);
}

// A modulation envelope at full depths decays below what can change an
// oscillator's increment, with and without an LFO term beside it: the lanes
// then skip its value, and every sample stays the scalar voice's. Beside an
// LFO term the skip starts where the term's rounding hides the envelope
// (curve 8: about 1.5 s), long before the envelope's square falls below
// 2^-52 (about 2.5 s).
TEST_P(VoiceBankOracle, aDecayedModulationEnvelopeIsSkippedWithoutChangingASample)
{
  struct Case {
    double lfo;
    double curve;
    double seconds; // held after the last note-on
  };
  for (const Case& c : {Case {0.0, 1.0, 1.0}, Case {0.3, 1.0, 1.0}, Case {0.3, 0.5, 1.6}}) {
    SCOPED_TRACE(testing::Message() << "LFO " << c.lfo << ", curve " << c.curve);
    ParameterBlock p;
    p.modEnvAttack = 0.05;
    p.modEnvCurve = c.curve; // 1.0: 96, down 2^-28 within 0.2 s; 0.5: 8
    p.modEnvToFreq1 = 1.0;
    p.modEnvToSync2 = 1.0;
    p.osc2SyncType = 1;
    p.lfoToFreq1 = c.lfo;
    p.gainDecay = 1.0;
    LaneHarness h(p);
    for (size_t lane = 0; lane < 8; ++lane) {
      h.noteOn(lane, int32_t(lane), 40 + int(lane) * 5, 0.8f);
      h.run(size_t(0.05 * LaneHarness::rate));
    }
    h.run(size_t(c.seconds * LaneHarness::rate));
    EXPECT_FALSE(h.mismatch.any) << h.mismatch.what;
    EXPECT_GT(h.bank.negligibleModEnvelopes(), 0u);
  }
}

// Every lane of one bank with its own filter type, shaper and feedback.
TEST_P(VoiceBankOracle, mixedFilterTypesAndShapersInOneBank)
{
  ParameterBlock p;
  heavy(p);
  LaneHarness h(p);
  std::vector<ParameterBlock> perLane(8, p);
  for (size_t lane = 0; lane < 8; ++lane) {
    perLane[lane].filterType = int32_t(lane % 5);
    perLane[lane].filterShaper = int32_t((lane * 3) % 4);
    perLane[lane].dirtyBuffer = lane % 2 == 1;
    h.noteOn(lane, int32_t(lane), 45 + int(lane) * 4, 0.9f, &perLane[lane]);
    h.run(100);
  }
  h.parameters.feedback = 0.5; // some lanes get feedback through key follow too
  h.parameters.keyToFeedback = 0.3;
  h.run(20000);
  for (size_t lane = 0; lane < 8; ++lane) h.noteOn(lane, int32_t(20 + lane), 60 + int(lane), 0.5f, &perLane[7 - lane]);
  h.run(20000);
  EXPECT_FALSE(h.mismatch.any) << h.mismatch.what;
}

INSTANTIATE_TEST_SUITE_P(Lanes, VoiceBankOracle, ::testing::ValuesIn(laneTargets()),
                         [](const ::testing::TestParamInfo<int64_t>& info) {
                           return std::string(laneTargetName(info.param));
                         });

TEST(VoiceBankTargets, EachCompiledTargetCanBeForcedAndReleased)
{
  const std::vector<int64_t> targets = laneTargets();
  ASSERT_GE(targets.size(), 2u) << "a SIMD target besides the portable baseline";
  const std::string best = laneTargetName();
  EXPECT_EQ(best, laneTargetName(targets.front()));
  for (int64_t target : targets) {
    forceLaneTarget(target);
    EXPECT_EQ(std::string(laneTargetName()), laneTargetName(target));
    releaseLaneTarget();
  }
  EXPECT_EQ(best, std::string(laneTargetName()));
}

// The scalar oracle without flush-to-zero: the lanes give its samples too.
TEST(VoiceBankExactness, matchesWithoutFlushToZeroAsWell)
{
  ParameterBlock p;
  heavy(p);
  p.osc1Gain = 0.0; // decaying filter memories pass through subnormals
  p.osc2Gain = 0.0;
  LaneHarness h(p);
  for (size_t lane = 0; lane < 8; ++lane) h.noteOn(lane, int32_t(lane), 40 + int(lane), 0.5f);
  for (size_t n = 0; n < 30000 && !h.mismatch.any; ++n) {
    if (n % 512 == 0) h.startBlock();
    VoiceInputs in = h.source.next();
    if (n < 2000) in.osc1Gain = 0.5f;
    h.lastInputs = in;
    h.step(in);
    ++h.rendered;
  }
  EXPECT_FALSE(h.mismatch.any) << h.mismatch.what;
}

TEST(VoiceBankLanes, freeLanesGiveNegativeZeroAndKeepTheirState)
{
  ParameterBlock p;
  VoiceBank bank(48000.0f, 1920.0f);
  const VoiceLaneState before = bank.laneState();
  VoiceInputs in;
  float out[8];
  bank.process(in, out);
  for (float x : out) EXPECT_EQ(bitsOf(x), bitsOf(-0.0f));
  EXPECT_EQ(0, std::memcmp(&before, &bank.laneState(), sizeof before));

  bank.noteOn(3, 9, 0.5f, 440.0f, 1.0f, p, 1920.0f);
  EXPECT_EQ(bank.busyLanes(), 1u << 3);
  const VoiceLaneState started = bank.laneState();
  bank.processLanes(in, 1u << 2, out); // lane 3 not asked for
  EXPECT_EQ(0, std::memcmp(&started, &bank.laneState(), sizeof started));
  bank.process(in, out);
  EXPECT_NE(0, std::memcmp(&started, &bank.laneState(), sizeof started));
  EXPECT_EQ(bank.noteId(3), 9);
  bank.stop(3);
  EXPECT_TRUE(bank.isFree(3));
}

// Spans of samples over several banks at once give what sample-by-sample
// processing of the same lanes gives, bit for bit and state for state: lanes
// that end mid-span give -0 from the next sample on, busyAfter follows them,
// lanes outside a bank's mask are left alone, a stride of 0 holds the inputs.
TEST(VoiceBankSpans, matchSampleBySampleProcessing)
{
  struct Case {
    const char* name;
    std::function<void(ParameterBlock&)> apply;
    bool allEnd;                 // every lane ends within the run
    bool automateCutoff = false; // the cutoff moves every few spans, gliding within them
  };
  const std::vector<Case> cases = {
      {"default", [](ParameterBlock&) {}, false},
      {"heavy", heavy, false},
      {"short envelopes, feedback, silent",
       [](ParameterBlock& p) {
         p.gainAttack = 0.0;
         p.gainDecay = 0.05;
         p.gainSustain = 0.0;
         p.gainRelease = 0.0;
         p.feedback = 0.5;
         p.filterShaper = 2;
         p.osc1Gain = 0.0;
         p.osc2Gain = 0.0;
       },
       true},
      // Silent oscillators without feedback: the signs of zeros through the filter.
      {"silent, band-pass, Tanh",
       [](ParameterBlock& p) {
         p.osc1Gain = 0.0;
         p.osc2Gain = 0.0;
         p.filterType = 2;
         p.filterShaper = 1;
         p.dirtyBuffer = true;
       },
       false},
      // The filter envelope sustains at once while the cutoff glides and rests.
      {"sustaining filter, cutoff automated",
       [](ParameterBlock& p) {
         p.filterEnvAttack = 0.0;
         p.filterEnvDecay = 0.0;
         p.filterEnvSustain = 0.5;
         p.cutoffAmount = 0.6;
         p.keyToCutoff = 0.7;
         p.resonance = 0.6;
       },
       false, true},
  };
  constexpr size_t banks = 3;
  constexpr float rate = 48000.0f;
  constexpr float ramp = 1920.0f;
  const size_t spans[] = {1, 7, 32, 5, 31, 2, 32, 32, 17};
  for (const Case& c : cases) {
    for (bool frozen : {false, true}) {
      ParameterBlock p;
      c.apply(p);
      std::vector<VoiceBank> spanBanks, sampleBanks;
      for (size_t b = 0; b < banks; ++b) {
        spanBanks.emplace_back(rate, ramp);
        sampleBanks.emplace_back(rate, ramp);
      }
      for (size_t b = 0; b < banks; ++b)
        for (size_t lane = 0; lane < VoiceBank::lanes; ++lane)
          if ((b + lane) % 5 != 0) {
            const int pitch = 30 + static_cast<int>(b * 8 + lane) * 2;
            for (auto* set : {&spanBanks, &sampleBanks})
              (*set)[b].noteOn(lane, int32_t(b * 8 + lane), pitch / 127.0f, LaneHarness::noteFrequency(pitch), 0.7f, p,
                               ramp);
          }
      const uint32_t masks[banks] = {VoiceBank::allLanes, 0x5Au, VoiceBank::allLanes};
      InputSource source(rate, p);
      std::vector<VoiceInputs> inputs(VoiceSlots::maxSpan);
      alignas(32) float spanOut[banks * VoiceSlots::maxSpan * VoiceBank::lanes];
      uint8_t busyAfter[banks * VoiceSlots::maxSpan];
      VoiceBank* spanPointers[banks];
      for (size_t b = 0; b < banks; ++b) spanPointers[b] = &spanBanks[b];
      const FlushDenormals mode;
      size_t at = 0;
      bool released = false;
      for (int round = 0; round < 40; ++round) {
        if (c.automateCutoff && round % 3 == 0) {
          p.cutoff = round % 2 == 0 ? 0.35 : 0.55;
          source.block(p);
        }
        for (size_t span : spans) {
          if (!released && at > 3000) {
            // Everything releases; with the short envelopes lanes end mid-span.
            for (size_t b = 0; b < banks; ++b)
              for (size_t lane = 0; lane < VoiceBank::lanes; ++lane)
                if (!spanBanks[b].isFree(lane)) {
                  spanBanks[b].release(lane);
                  sampleBanks[b].release(lane);
                }
            released = true;
          }
          for (size_t j = 0; j < span; ++j) inputs[j] = frozen && j > 0 ? inputs[0] : source.next();
          VoiceBank::processBanks(spanPointers, banks, inputs.data(), frozen ? 0 : 1, span, masks, spanOut, busyAfter);
          for (size_t j = 0; j < span; ++j) {
            for (size_t b = 0; b < banks; ++b) {
              alignas(32) float expected[VoiceBank::lanes];
              sampleBanks[b].processLanes(inputs[frozen ? 0 : j], masks[b], expected);
              for (size_t lane = 0; lane < VoiceBank::lanes; ++lane)
                ASSERT_EQ(bitsOf(expected[lane]), bitsOf(spanOut[(b * span + j) * VoiceBank::lanes + lane]))
                    << c.name << (frozen ? ", frozen" : "") << ": sample " << at + j << ", bank " << b << ", lane "
                    << lane;
              ASSERT_EQ(busyAfter[b * span + j], sampleBanks[b].busyLanes() & masks[b])
                  << c.name << ": sample " << at + j;
            }
          }
          at += span;
          for (size_t b = 0; b < banks; ++b)
            ASSERT_EQ(0, std::memcmp(&spanBanks[b].laneState(), &sampleBanks[b].laneState(), sizeof(VoiceLaneState)))
                << c.name << (frozen ? ", frozen" : "") << ": state of bank " << b << " after sample " << at;
        }
      }
      EXPECT_TRUE(released);
      if (c.allEnd) {
        for (size_t b = 0; b < banks; ++b) EXPECT_EQ(spanBanks[b].busyLanes() & masks[b], 0u) << c.name;
      }
    }
  }
}

// The lanes' tanhf and sinhf are the C library's, bit for bit, over a dense
// sweep of every float (both signs, subnormals, infinities and
// not-a-number) and a denser one where the shapers' and the filter
// bandwidth's arguments lie, with and without flush-to-zero, on every
// compiled target.
TEST(VoiceBankHyperbolic, givesTheLibrarysResults)
{
  struct Function {
    const char* name;
    bool (*matches)();
    void (*lanes)(const float*, float*, size_t);
    float (*library)(float);
  };
  const Function functions[] = {
      {"tanh", VoiceBank::tanhInLanesMatchesLibrary, VoiceBank::tanhInLanes, [](float x) { return std::tanh(x); }},
      {"sinh", VoiceBank::sinhInLanesMatchesLibrary, VoiceBank::sinhInLanes, [](float x) { return std::sinh(x); }},
  };
  std::vector<float> x;
  auto addBits = [&](uint32_t b) {
    float f;
    std::memcpy(&f, &b, sizeof f);
    x.push_back(f);
  };
  for (uint64_t bits = 0; bits < (1ull << 32); bits += 4099) addBits(static_cast<uint32_t>(bits));
  // 2^-8 to 16, both signs.
  for (uint32_t bits = 0x3b800000; bits < 0x41800000; bits += 13) {
    addBits(bits);
    addBits(bits | 0x80000000u);
  }
  for (float edge : {0.0f, -0.0f, 1e-40f, 0x1p-55f, 0x1p-28f, 0x1p-26f, 0.34657359f, 1.0f, 1.0397f, 9.0f, 22.0f, 88.0f,
                     89.5f, INFINITY})
    for (float s : {1.0f, -1.0f}) x.push_back(s * edge);
  // Every seventh argument again in a scrambled order, so that the lanes of
  // one vector take different branches of the algorithms.
  std::vector<float> scrambled;
  for (size_t k = 0; k < x.size(); k += 7) scrambled.push_back(x[k]);
  std::shuffle(scrambled.begin(), scrambled.end(), std::mt19937(20261226u));
  x.insert(x.end(), scrambled.begin(), scrambled.end());
  std::vector<float> got(x.size());
  for (const Function& f : functions) {
    ASSERT_TRUE(f.matches()) << f.name;
    for (int64_t target : laneTargets()) {
      forceLaneTarget(target);
      for (bool flush : {false, true}) {
        std::unique_ptr<FlushDenormals> mode(flush ? new FlushDenormals : nullptr);
        f.lanes(x.data(), got.data(), x.size());
        size_t wrong = 0;
        for (size_t k = 0; k < x.size(); ++k) {
          const float expected = f.library(x[k]);
          if (bitsOf(expected) != bitsOf(got[k]) && !(std::isnan(expected) && std::isnan(got[k]))) {
            if (wrong++ < 5)
              ADD_FAILURE() << f.name << "(" << x[k] << ") on " << laneTargetName() << (flush ? ", flushing" : "")
                            << ": library " << expected << ", lanes " << got[k];
          }
        }
        EXPECT_EQ(wrong, 0u) << f.name << " on " << laneTargetName() << (flush ? ", flushing" : "");
      }
      releaseLaneTarget();
    }
  }
}

TEST(FlushDenormalsMode, setsAndRestoresTheCallersMode)
{
  volatile float tiny = 1e-40f; // subnormal
  volatile float half = 0.5f;
  {
    FlushDenormals mode;
    EXPECT_EQ(tiny * half, 0.0f);
  }
  EXPECT_NE(tiny * half, 0.0f);
}

} // namespace
} // namespace Synth
} // namespace Steinberg
