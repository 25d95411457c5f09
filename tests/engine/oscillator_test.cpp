// SPDX-License-Identifier: GPL-3.0-or-later
#include "dsp/ptrcoefficients.h"
#include "dsp/syncsawoscillator.h"
#include "soundanalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Steinberg::Synth;

namespace {

// Checks the sync saw oscillator and its polynomial tables against the rule they come from, worked
// out again here in double. One helper evaluates that rule and another extracts the same quantity
// from the oscillator by subtracting the shifted ramp, so the two can be compared order by order.
// The remaining tests set the oscillator up through setFrequency, or write its fields directly,
// then call process per sample and read phase, masterPhase, tick and height afterwards. Phases
// count cycles from 0 to 1, and ticks are cycles per sample at this rate.
constexpr float sr = 44100.0f;

// Leaves the modulation inputs at their defaults, so that the slave runs at the plain note
// frequency unless the sync type changes it. Tests that need modulation fill in those fields on
// the returned copy.
OscillatorControl plain(float frequency, int32_t order, SyncType syncType = SyncType::off, float sync = 1.0f)
{
  OscillatorControl c;
  c.noteFrequency = frequency;
  c.sync = sync;
  c.syncType = syncType;
  c.ptrOrder = order;
  return c;
}

// The transition polynomial as the exact rule gives it, in double.
double exactTransition(int order, double n)
{
  // Piece j covers j <= n < j + 1, and values of n below 1 all use piece 0.
  const int piece = n < 1.0 ? 0 : static_cast<int>(n);
  double factorial = 1;
  for (int i = 2; i <= order; ++i) factorial *= i;
  double k = 0.0;
  for (int j = 0; j <= piece; ++j) {
    double binomial = 1;
    // Builds order over j step by step; each division comes out even. For order 4 and j = 2 it
    // goes 1, 3, 6.
    for (int i = 1; i <= j; ++i) binomial = binomial * (order - j + i) / i;
    // Each piece adds one more term of alternating sign. Order 3 at n = 1.5 gives 1.5^3 - 3 *
    // 0.5^3 = 3, and the result is 2 * (1 - 3 / 6) = 1.
    k += (j % 2 ? -1.0 : 1.0) * binomial * std::pow(n - j, order);
  }
  return 2.0 * (1.0 - k / factorial);
}

// What the oscillator adds to the shifted ramp at time n since the wrap.
float transitionOf(int32_t order, float n)
{
  // The fields are set by hand to place the oscillator n samples after a wrap of full height,
  // without running it there.
  SyncSawOscillator osc(sr);
  osc.order = order;
  osc.tick = 0.001f;
  osc.phase = n * osc.tick;
  osc.height = 1.0f;
  const float t = osc.tick;
  // Dividing the stored phase gives the n that survived rounding, so the ramp subtracted below
  // belongs to the phase the oscillator really has.
  const float nn = osc.phase / t;
  const float ramp = 2.0f * t * nn - order * t - 1.0f;
  return osc.waveform() - ramp;
}

} // namespace

TEST(PtrTable, PublishedCoefficients)
{
  struct Case {
    int order, piece, power;
    double value;
  };
  const Case cases[] = {
      {2, 0, 0, 2.0},       {2, 0, 2, -1.0},      {3, 0, 3, -1.0 / 3},  {3, 1, 3, 2.0 / 3}, {3, 1, 2, -3.0},
      {3, 1, 1, 3.0},       {3, 1, 0, 1.0},       {4, 0, 4, -1.0 / 12}, {4, 1, 4, 0.25},    {4, 1, 3, -4.0 / 3},
      {4, 1, 0, 7.0 / 3},   {4, 2, 4, -0.25},     {4, 2, 3, 8.0 / 3},   {4, 2, 2, -10.0},   {4, 2, 1, 44.0 / 3},
      {4, 2, 0, -17.0 / 3}, {5, 0, 5, -1.0 / 60},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "order " << c.order << " piece " << c.piece << " n^" << c.power);
    // Rows start at order 1, hence the minus one: row 5 further down holds order 6.
    const float stored = ptrCoefficients[c.order - 1][c.piece][c.power];
    // The relative tolerance of 6e-8 is about half a float step, so a stored value may be off by
    // its rounding and little else.
    EXPECT_NEAR(stored, c.value, std::abs(c.value) * 6e-8 + 1e-12);
  }
  // Stored as eight significant digits: -23.666667, not the float nearest
  // to -71/3.
  EXPECT_EQ(ptrCoefficients[5][3][3], -23.666667f);
  EXPECT_NE(ptrCoefficients[5][3][3], static_cast<float>(-71.0 / 3));
}

// Every coefficient of orders 8 to 10 in powers of u = n - j is the exact
// value rounded to the nearest float: within half an ulp of the exact
// coefficients, computed here by expanding the rule in double.
TEST(PtrTable, LocalCoefficientsAreTheNearestFloats)
{
  for (int order = ptrLocalFirstOrder; order <= ptrMaxOrder; ++order) {
    double factorial = 1;
    for (int i = 2; i <= order; ++i) factorial *= i;
    auto binomial = [](int n, int k) {
      double b = 1;
      for (int i = 1; i <= k; ++i) b = b * (n - k + i) / i;
      return b;
    };
    // The polynomial applies only for n below order - 1, which makes order - 2 the last piece.
    for (int piece = 0; piece <= order - 2; ++piece) {
      for (int i = 0; i <= order; ++i) {
        // Integer sum, exact in double for these orders.
        double sum = 0;
        // The last term has base 0, and with i equal to order it relies on pow(0, 0) being 1. For
        // piece 0 that is the whole sum, giving -2 / 10! = -1 / 1814400 as the top coefficient of
        // order 10.
        for (int k = 0; k <= piece; ++k)
          sum += (k % 2 ? -1.0 : 1.0) * binomial(order, k) * std::pow(double(piece - k), order - i);
        // Comes from expanding (u + piece - k)^order in powers of u: the power i brings the factor
        // order over i, and the constant 2 belongs to power 0 alone.
        const double exact = (i == 0 ? 2.0 : 0.0) - 2.0 * binomial(order, i) * sum / factorial;
        const float stored = ptrLocalCoefficients[order - ptrLocalFirstOrder][piece][i];
        SCOPED_TRACE(::testing::Message() << "order " << order << " piece " << piece << " u^" << i);
        if (exact == 0.0) {
          EXPECT_EQ(stored, 0.0f);
          continue;
        }
        // The gap to the next float above the magnitude. The factor 1e-9 below leaves room for the
        // error of the double arithmetic.
        const double ulp = std::nextafter(std::abs(stored), INFINITY) - std::abs(stored);
        EXPECT_LE(std::abs(stored - exact), 0.5 * ulp * (1.0 + 1e-9));
      }
    }
  }
  // Piece 0 is the same polynomial in u as in n: 2 - n^10 / 1814400.
  EXPECT_EQ(ptrLocalCoefficients[10 - ptrLocalFirstOrder][0][0], 2.0f);
  EXPECT_EQ(ptrLocalCoefficients[10 - ptrLocalFirstOrder][0][10], static_cast<float>(-1.0 / 1814400));
}

TEST(PtrWaveform, EveryOrderFollowsTheExactRuleWithinItsPrecision)
{
  // Orders up to 7 summed term by term stay close; orders 8 to 10 in nested
  // form about the piece's start are as close on every piece.
  const double tolerance[] = {0, 0, 1e-5, 1e-5, 1e-4, 1e-4, 1e-3, 4e-3, 2e-6, 2e-6, 2e-6};
  for (int order = 2; order <= 10; ++order) {
    // Steps of 1/16 are exact in binary, so n does not drift and lands exactly on every piece
    // boundary.
    for (float n = 0.0f; n < order - 1; n += 0.0625f) {
      SCOPED_TRACE(::testing::Message() << "order " << order << " n " << n);
      EXPECT_NEAR(transitionOf(order, n), exactTransition(order, n), tolerance[order]);
    }
  }
}

TEST(PtrWaveform, TransitionIsAFullJumpAtTheWrapAndJoinsTheRamp)
{
  for (int order = 2; order <= 10; ++order) {
    SCOPED_TRACE(order);
    // At n = 0 only the constant term is left, and 2 is the full height of a saw from -1 to 1.
    EXPECT_NEAR(transitionOf(order, 0.0f), 2.0f, 1e-6);
    // Pieces meet without a step.
    for (int j = 1; j < order - 1; ++j)
      EXPECT_NEAR(transitionOf(order, j - 1e-4f), transitionOf(order, static_cast<float>(j)), 4e-3);
  }
}

TEST(SyncSaw, OrderZeroIsThePlainRamp)
{
  SyncSawOscillator osc(sr);
  osc.setFrequency(plain(441.0f, 0));
  float previous = osc.process(0, 0);
  // The phase advances before the output is formed, so the first sample already stands one step of
  // 2 * 0.01 above -1.
  EXPECT_NEAR(previous, -1.0f + 0.02f, 1e-6);
  int wraps = 0;
  for (int i = 1; i < 150; ++i) {
    const float v = osc.process(0, 0);
    if (v < previous) {
      ++wraps;
      EXPECT_NEAR(i, 100, 1) << "one period is 100 samples";
      EXPECT_NEAR(v, -1.0f, 0.02f);
    } else {
      EXPECT_NEAR(v - previous, 0.02f, 1e-5) << i;
    }
    previous = v;
  }
  EXPECT_EQ(wraps, 1);
}

TEST(SyncSaw, OrderTwoFirstSampleAfterWrap)
{
  SyncSawOscillator osc(sr);
  osc.order = 2;
  osc.tick = 0.01f;
  osc.phase = 0.995f; // the next step wraps to 0.005: n = 0.5
  const float out = osc.process(0.0f, 0.0f);
  const float t = osc.tick;
  EXPECT_NEAR(osc.phase, 0.005f, 1e-6);
  EXPECT_EQ(osc.height, 1.0f);
  // At n = 0.5 the polynomial gives 2 - 0.25 = 1.75, and the shifted ramp 2 * 0.005 - 2 * 0.01 - 1
  // = -1.01; they add up to 0.74.
  EXPECT_NEAR(out, 0.75f - t, 1e-5);
  // From n = 1 on the shifted ramp applies.
  const float next = osc.process(0.0f, 0.0f);
  EXPECT_NEAR(next, 2.0f * osc.phase - 2.0f * t - 1.0f, 1e-6);
}

TEST(SyncSaw, OrderOneIsTheShiftedRamp)
{
  SyncSawOscillator osc(sr);
  osc.setFrequency(plain(1000.0f, 1));
  for (int i = 0; i < 500; ++i) {
    const float v = osc.process(0, 0);
    EXPECT_NEAR(v, 2.0f * osc.phase - osc.tick - 1.0f, 2e-6) << i;
  }
}

TEST(SyncSaw, SineIgnoresHeightAndSync)
{
  SyncSawOscillator osc(sr);
  // Ratio sync restarts the slave in mid-cycle, yet the output has to be the sine of whatever
  // phase results, with no correction by height.
  osc.setFrequency(plain(300.0f, sineWaveform, SyncType::ratio, 2.3f));
  for (int i = 0; i < 2000; ++i) {
    const float v = osc.process(0, 0);
    EXPECT_EQ(v, -std::sin(6.2831855f * osc.phase)) << i;
  }
}

TEST(SyncSaw, OutOfRangeOrderPlaysOrderSeven)
{
  for (int32_t bad : {-1, 12, 1000}) {
    SyncSawOscillator a(sr), b(sr);
    a.setFrequency(plain(500.0f, bad));
    // Equal settings and equal starting states make sample-by-sample equality proof that the bad
    // order is played as 7.
    b.setFrequency(plain(500.0f, 7));
    for (int i = 0; i < 300; ++i) ASSERT_EQ(a.process(0, 0), b.process(0, 0)) << bad;
  }
}

TEST(SyncSaw, OrderChangeTakesEffectOnTheNextSample)
{
  SyncSawOscillator osc(sr);
  osc.setFrequency(plain(500.0f, 0));
  osc.process(0, 0);
  osc.setFrequency(plain(500.0f, sineWaveform));
  const float out = osc.process(0, 0);
  // The expected value uses the phase after the second process call, which continues from the
  // first one.
  EXPECT_EQ(out, -std::sin(6.2831855f * osc.phase));
}

TEST(SyncTypes, PhaseIncrements)
{
  struct Case {
    SyncType type;
    float sync;
    float tick, masterTick; // Hz
  };
  const float f = 220.0f;
  // The fixed frequency is 3 * (sync + 1)^3 Hz, whatever the note. It drives the master in one
  // type and the slave in the other, while the note drives the remaining one.
  const Case cases[] = {
      {SyncType::off, 2.5f, f, 0.0f},          {SyncType::ratio, 2.5f, f * 2.5f, f},
      {SyncType::fixedMaster, 1.0f, f, 24.0f}, // 2 * 2^3 * 1.5
      {SyncType::fixedSlave, 1.0f, 24.0f, f},  {SyncType::fixedMaster, 0.01f, f, 3.0f * 1.01f * 1.01f * 1.01f},
      {syncTypeFromIndex(7), 2.5f, f, 0.0f}, // an unknown index is off
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    SyncSawOscillator osc(sr);
    osc.setFrequency(plain(f, 7, c.type, c.sync));
    EXPECT_NEAR(osc.tick * sr, c.tick, c.tick * 1e-6);
    // The tolerance scales with the expected value, so where 0 is expected the master must stand
    // exactly still.
    EXPECT_NEAR(osc.masterTick * sr, c.masterTick, c.masterTick * 1e-6);
  }
}

TEST(SyncTypes, ModulationEntersSquaredAndFixedFrequenciesTakeTheDepth)
{
  OscillatorControl c = plain(100.0f, 7, SyncType::fixedMaster, 1.0f);
  c.modEnvelope = 0.5f;
  c.modEnvToFreq = 4.0f; // 0.5 * 4 * 0.5 + 1 = 2
  c.modEnvToSync = 2.0f; // fixed: (2 + 1.5) * 2 * 8 = 56 Hz
  SyncSawOscillator osc(sr);
  osc.setFrequency(c);
  EXPECT_NEAR(osc.tick * sr, 200.0f, 1e-3);
  EXPECT_NEAR(osc.masterTick * sr, 56.0f, 1e-3);

  c.lfo = 1.0f;
  c.lfoToSync = 0.0f;
  osc.setFrequency(c);
  // Even with lfoToSync at 0 the LFO raises the master here: the bracket grows from 3.5 to 4.5,
  // and 56 Hz becomes 72 Hz.
  EXPECT_NEAR(osc.masterTick * sr, (2.0f * 0.5f + 2.0f + 1.5f) * 16.0f, 1e-3);
}

TEST(SyncTypes, RatioResetsTheSlaveAtEveryMasterWrapWithFractionalHeight)
{
  SyncSawOscillator osc(sr);
  osc.setFrequency(plain(441.0f, 7, SyncType::ratio, 2.5f));
  int resets = 0;
  float lastMaster = 0.0f;
  // Ten master cycles take 1000 samples; the 50 extra keep rounding in the phase from deciding the
  // count.
  for (int i = 0; i < 1050; ++i) {
    osc.process(0, 0);
    if (osc.masterPhase < lastMaster) {
      ++resets;
      // The slave makes 2.5 cycles per master cycle, so each reset catches it halfway up and the
      // jump has half the full height.
      EXPECT_NEAR(osc.height, 0.5f, 1e-5);
      EXPECT_EQ(osc.phase, osc.masterPhase);
    }
    lastMaster = osc.masterPhase;
  }
  EXPECT_EQ(resets, 10); // 441 Hz master: a wrap every 100 samples
}

TEST(SyncTypes, OffWithoutSyncFmNeverResets)
{
  SyncSawOscillator osc(sr);
  osc.setFrequency(plain(441.0f, 7));
  for (int i = 0; i < 5000; ++i) {
    osc.process(0, 0);
    // With no master tick and no sync FM passed in, nothing moves the master phase away from zero.
    ASSERT_EQ(osc.masterPhase, 0.0f);
  }
}

TEST(SyncTypes, SyncFmAloneResetsWithPreviousOutputAsHeightAndClamps)
{
  SyncSawOscillator osc(sr);
  osc.setFrequency(plain(441.0f, 10));
  int resets = 0;
  for (int i = 0; i < 5000; ++i) {
    // Both values must be read before process overwrites them.
    const float previousOutput = osc.output;
    const float before = osc.masterPhase;
    const float out = osc.process(0.0f, 0.3f * previousOutput);
    const float unwrapped = before + 0.3f * previousOutput;
    // With sync off the FM input alone moves the master, in either direction, so leaving the range
    // at the bottom is a reset as well as passing 1.
    if (unwrapped >= 1.0f || unwrapped < 0.0f) {
      ++resets;
      EXPECT_EQ(osc.height, previousOutput);
      EXPECT_LE(std::abs(out), 1.0f);
    }
  }
  // Guards against a run without resets, in which the checks above would never be reached.
  EXPECT_GT(resets, 5);
}

TEST(SyncSaw, StandingSlaveStaysFinite)
{
  // A frequency factor of exactly 0 (negative LFO at full depth) stops the
  // slave; the output must not turn into not-a-number.
  for (int32_t order = 0; order <= 11; ++order) {
    for (SyncType type : {SyncType::off, SyncType::ratio, SyncType::fixedMaster, SyncType::fixedSlave}) {
      SyncSawOscillator osc(sr);
      OscillatorControl c = plain(440.0f, order, type, 2.0f);
      c.lfo = -0.0625f;
      c.lfoToFreq = 16.0f;
      c.lfoToSync = 16.0f;
      for (int i = 0; i < 2000; ++i) {
        if (i == 1000) c.lfo = 0.5f; // and it moves again afterwards
        osc.setFrequency(c);
        // Feeding the output back as sync FM can move the master and reset a slave that is
        // standing still. It would also carry a value that is not finite into the following
        // samples.
        const float out = osc.process(0.0f, 0.5f * osc.output);
        ASSERT_TRUE(std::isfinite(out)) << order << " " << static_cast<int>(type) << " " << i;
        ASSERT_TRUE(std::isfinite(osc.phase) && std::isfinite(osc.masterPhase));
      }
    }
  }
}

// Aliasing and evaluation noise land between the harmonics of a held saw.
// Higher orders smooth the wrap over more samples: none of 8, 9 and 10 may
// be noisier there than order 7.
TEST(PtrWaveform, HighOrdersAreNoNoisierBetweenHarmonicsThanOrderSeven)
{
  constexpr float rate = 48000.0f;
  constexpr size_t size = 65536;
  for (int pitch : {69, 96}) {
    const float frequency = 440.0f * std::pow(2.0f, (pitch - 69) / 12.0f);
    auto offHarmonic = [&](int order) {
      SyncSawOscillator osc(rate);
      osc.setFrequency(plain(frequency, order));
      std::vector<float> out(size + 4096);
      for (float& v : out) v = osc.process(0.0f, 0.0f);
      return ZembrelTesting::offHarmonicDb(ZembrelTesting::powerSpectrum(out, 4096, size), size, rate, frequency);
    };
    // Measured once per pitch, because the level to compare with depends on the frequency.
    const double seven = offHarmonic(7);
    for (int order : {8, 9, 10}) {
      SCOPED_TRACE(::testing::Message() << "MIDI " << pitch << ", order " << order << " against " << seven << " dB");
      EXPECT_LE(offHarmonic(order), seven);
    }
  }
}
