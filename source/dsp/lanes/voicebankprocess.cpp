// The per-sample work of a VoiceBank, compiled once per SIMD target and
// chosen at run time. Every lane does the scalar Voice's operations in the
// scalar order (separate multiplies and adds, never a fused multiply-add);
// branches become masks and selects, and a lane that is not processed keeps
// its state and gives -0.0f. The standard library is called per lane wherever
// the scalar code calls it and no vector method is proven to give its result.

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "dsp/lanes/voicebankprocess.cpp"
#include "hwy/foreach_target.h" // IWYU pragma: keep

#include "hwy/highway.h"
#include "hwy/contrib/math/math-inl.h"

#include "standardtanh-inl.h"

#include "voicebank.h"

#include "../biquad.h"
#include "../../parameter/limiting.h"
#include "../gainenvelope.h"
#include "../filterenvelope.h"
#include "../ptrcoefficients.h"
#include "../syncsawoscillator.h"
#include "../voice.h"
#include "../voicefilter.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#ifndef ZEMBREL_VOICEBANK_SHARED
#define ZEMBREL_VOICEBANK_SHARED
namespace Steinberg {
namespace Synth {
namespace LaneTables {

// The transition polynomial coefficients rearranged so that one gather by
// piece fetches the coefficient of one power for every lane:
// c[order - 1][m][piece] of ptrCoefficients (orders 1 to 7) and
// c[order - 1][i][piece] of ptrLocalCoefficients (orders 8 to 10).
struct PtrByPiece {
  alignas(32) float c[ptrMaxOrder][ptrMaxOrder + 1][16];
  PtrByPiece()
  {
    std::memset(c, 0, sizeof c);
    for (int o = 0; o < ptrPowerOrders; ++o)
      for (int m = 0; m <= ptrPowerOrders; ++m)
        for (int j = 0; j < ptrPowerPieces; ++j) c[o][m][j] = ptrCoefficients[o][j][m];
    for (int o = ptrLocalFirstOrder - 1; o < ptrMaxOrder; ++o)
      for (int i = 0; i <= ptrMaxOrder; ++i)
        for (int j = 0; j < ptrMaxPieces; ++j) c[o][i][j] = ptrLocalCoefficients[o - (ptrLocalFirstOrder - 1)][j][i];
  }
};
inline const PtrByPiece ptrByPiece;

// The largest float below 1e-5 as a double: |x| < 1e-5 (the smoother's snap
// test, compared in double) is the same as |x| <= this for a float x.
inline float belowSnapDistance()
{
  float t = 1e-5f;
  while (static_cast<double>(t) >= 1e-5) t = std::nextafter(t, 0.0f);
  return t;
}
inline const float snapDistance = belowSnapDistance();

} // namespace LaneTables
} // namespace Synth
} // namespace Steinberg
#endif

HWY_BEFORE_NAMESPACE();
namespace Steinberg {
namespace Synth {
namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

using D = hn::CappedTag<float, 8>;
using DI = hn::RebindToSigned<D>;
using DD = hn::CappedTag<double, 4>;
using DF4 = hn::Rebind<float, DD>;
using DI64 = hn::RebindToSigned<DD>;
using VF = hn::Vec<D>;
using VI = hn::Vec<DI>;
using MF = hn::Mask<D>;
using VD = hn::Vec<DD>;
using MD = hn::Mask<DD>;

constexpr size_t laneCount = VoiceLaneState::lanes;

// Bits of a mask of the chunk (bit k = lane k of the chunk).
HWY_INLINE uint32_t maskBits(D d, MF m)
{
  uint8_t bits[8] = {};
  hn::StoreMaskBits(d, m, bits);
  return bits[0];
}

HWY_INLINE uint32_t maskBitsD(DD d, MD m)
{
  uint8_t bits[8] = {};
  hn::StoreMaskBits(d, m, bits);
  return bits[0];
}

// The mask of the lanes whose bit is set (bit k = lane k of the chunk),
// built in registers: a vector load of values just stored one by one would
// stall on store forwarding.
HWY_INLINE MF maskOfBits(D d, uint32_t bits)
{
  const DI di;
  alignas(32) static constexpr int32_t laneBits[8] = {1, 2, 4, 8, 16, 32, 64, 128};
  const VI selected = hn::And(hn::Set(di, static_cast<int32_t>(bits)), hn::Load(di, laneBits));
  return hn::RebindMask(d, hn::Ne(selected, hn::Zero(di)));
}

HWY_INLINE MD maskOfBitsD(DD dd, uint32_t bits)
{
  const DI64 di;
  alignas(32) static constexpr int64_t laneBits[4] = {1, 2, 4, 8};
  const auto selected = hn::And(hn::Set(di, static_cast<int64_t>(bits)), hn::Load(di, laneBits));
  return hn::RebindMask(dd, hn::Ne(selected, hn::Zero(di)));
}

// The new value in the lanes being processed and the old one elsewhere; with
// every lane of the chunk processed (All) the new value without a select.
template <bool All>
HWY_INLINE VF pick(MF active, VF now, VF old)
{
  if (All) return now;
  return hn::IfThenElse(active, now, old);
}

template <bool All>
HWY_INLINE VI pick(MF active, VI now, VI old)
{
  if (All) return now;
  return hn::IfThenElse(hn::RebindMask(DI(), active), now, old);
}

// Applies fn(float) -> float to the lanes of m, leaving the others as they
// are in v. fn is a function of its argument alone: a lane whose argument is
// bit for bit an earlier lane's takes that lane's result (voices started
// together often share their filter's arguments).
template <class Fn>
HWY_INLINE VF perLane(D d, MF m, VF v, Fn fn)
{
  const DI di;
  const uint32_t bits = maskBits(d, m);
  if (bits == 0) return v;
  alignas(32) float buf[laneCount];
  alignas(32) int32_t args[laneCount];
  hn::Store(v, d, buf);
  hn::Store(hn::BitCast(di, v), di, args);
  for (size_t k = 0; k < hn::Lanes(d); ++k) {
    if (!(bits & (1u << k))) continue;
    size_t same = k;
    for (size_t l = 0; l < k && same == k; ++l)
      if ((bits & (1u << l)) && args[l] == args[k]) same = l;
    buf[k] = same < k ? buf[same] : fn(buf[k]);
  }
  return hn::Load(d, buf);
}

// A float function evaluated in double precision and rounded once: Highway's
// double functions err by at most 4 double ulp, so the float result is within
// 0.5 float ulp plus 2^-27 of the exact one.
template <class Fn>
HWY_INLINE VF viaDouble(D d, VF x, Fn fn)
{
  const DD dd;
  const DF4 df4;
  alignas(32) float buf[laneCount];
  hn::Store(x, d, buf);
  for (size_t k = 0; k < hn::Lanes(d); k += hn::Lanes(dd)) {
    const VD v = hn::PromoteTo(dd, hn::LoadU(df4, buf + k));
    hn::StoreU(hn::DemoteTo(df4, fn(dd, v)), df4, buf + k);
  }
  return hn::Load(d, buf);
}

HWY_INLINE VF vectorTanh(D d, VF x)
{
  return viaDouble(d, x, [](DD dd, VD v) { return hn::Tanh(dd, v); });
}

// The double result rounded to float where that is the standard function's
// float result; the standard function itself for lanes too close to a
// rounding boundary. Measured over millions of arguments, the library's sinf
// and cosf give the correctly rounded float unless the exact value lies
// within 0.06 ulp of the midpoint between two floats, expf and powf(2, x)
// within 0.0016 ulp; Highway's double functions err by under 2^-50. A lane
// is taken from the vector result only when every value within `band` float
// ulps of it rounds to the same float.
template <class Vector, class Standard>
HWY_INLINE VF matchedViaDouble(D d, VF x, double band, Vector vec, Standard standard)
{
  const DD dd;
  const DF4 df4;
  const double relative = band * 0x1p-23;
  alignas(32) float args[laneCount];
  alignas(32) float buf[laneCount];
  hn::Store(x, d, args);
  uint32_t undecided = 0;
  for (size_t k = 0; k < hn::Lanes(d); k += hn::Lanes(dd)) {
    const VD r = vec(dd, hn::PromoteTo(dd, hn::LoadU(df4, args + k)));
    const VD low = hn::PromoteTo(dd, hn::DemoteTo(df4, hn::Mul(r, hn::Set(dd, 1.0 - relative))));
    const VD high = hn::PromoteTo(dd, hn::DemoteTo(df4, hn::Mul(r, hn::Set(dd, 1.0 + relative))));
    const MD decided = hn::And(hn::Eq(low, high), hn::Gt(hn::Abs(r), hn::Set(dd, 0x1p-120)));
    undecided |= (maskBitsD(dd, hn::Not(decided)) & ((1u << hn::Lanes(dd)) - 1)) << k;
    hn::StoreU(hn::DemoteTo(df4, r), df4, buf + k);
  }
  for (size_t k = 0; k < hn::Lanes(d); ++k)
    if (undecided & (1u << k)) buf[k] = standard(args[k]);
  return hn::Load(d, buf);
}

constexpr double sinCosBand = 0.07;
constexpr double expBand = 0.004;

HWY_INLINE VF matchedSin(D d, VF x)
{
  return matchedViaDouble(d, x, sinCosBand, [](DD dd, VD v) { return hn::Sin(dd, v); },
    [](float a) { return std::sin(a); });
}
HWY_INLINE VF matchedCos(D d, VF x)
{
  return matchedViaDouble(d, x, sinCosBand, [](DD dd, VD v) { return hn::Cos(dd, v); },
    [](float a) { return std::cos(a); });
}
HWY_INLINE VF matchedExp(D d, VF x)
{
  return matchedViaDouble(d, x, expBand, [](DD dd, VD v) { return hn::Exp(dd, v); },
    [](float a) { return std::exp(a); });
}
HWY_INLINE VF matchedExp2(D d, VF x)
{
  return matchedViaDouble(d, x, expBand,
    [](DD dd, VD v) { return hn::Exp(dd, hn::Mul(v, hn::Set(dd, 0.6931471805599453))); },
    [](float a) { return std::pow(2.0f, a); });
}

// A standard function where the lanes of exactLanes need it and a vector one
// elsewhere among the lanes of wanted.
template <class Vector, class Standard>
HWY_INLINE VF mixedMath(D d, MF wanted, MF exactLanes, bool vectorAllowed, VF x, Vector vec, Standard std)
{
  if (hn::AllFalse(d, wanted)) return x;
  if (!vectorAllowed) return perLane(d, wanted, x, std);
  const MF vectorLanes = hn::AndNot(exactLanes, wanted);
  VF r = x;
  if (!hn::AllFalse(d, vectorLanes)) r = hn::IfThenElse(vectorLanes, vec(d, x), x);
  return perLane(d, hn::And(wanted, exactLanes), r, std);
}

// ---------------------------------------------------------------------------
// Modulation envelope, all lanes, double precision: writes the float value e
// of every processed lane to eOut.
//
// pow(time, power) is evaluated as exp(power * log(time)) with Highway's
// double Log (4 ulp) and Exp (1 ulp). With y = power * log(time), that
// result and the standard library's (under 1 ulp) differ by at most
// (4.5 |y| + 2) * 2^-52 relatively, and rise * decay / normalizer adds one
// rounding to each side. The float value is taken from the vector result
// only when rounding both ends of a band (18 |y| + 16) * 2^-52 wide,
// about three times that bound, gives the same float; otherwise (and for time 0, |y| > 700 or results outside the normal
// range) the lane calls std::pow itself.

HWY_INLINE double modEnvelopeOut(double rise, double decay, double normalizer)
{
  return rise * decay / normalizer;
}

void modEnvelopeStep(VoiceLaneState& s, const uint32_t processMask, bool valueUsed, float* eOut)
{
  const DD dd;
  const DF4 df4;
  const size_t n = hn::Lanes(dd);
  const double smallestNormal = DBL_MIN;
  for (size_t i = 0; i < laneCount; i += n) {
    const uint32_t chunkBits = (processMask >> i) & ((1u << n) - 1);
    if (chunkBits == 0) {
      hn::StoreU(hn::Zero(df4), df4, eOut + i);
      continue;
    }
    const MD active = maskOfBitsD(dd, chunkBits);

    const VD power = hn::Load(dd, s.power + i);
    const VD time = hn::Load(dd, s.time + i);
    const VD decay = hn::Load(dd, s.decayFactor + i);
    const VD normalizer = hn::Load(dd, s.normalizer + i);
    const VD zero = hn::Zero(dd);
    const VD one = hn::Set(dd, 1.0);

    const MD risen = hn::Ne(power, zero); // power 0: time^0 is exactly 1
    if (!valueUsed && hn::AllFalse(dd, hn::And(active, risen))
        && hn::AllTrue(dd, hn::Or(hn::Not(active), hn::Eq(normalizer, one)))) {
      // Unused and without a rise: the value is the decay factor itself, in
      // [0, 1], always finite, so every lane advances.
      const VD newTime = hn::Add(time, hn::Load(dd, s.timeStep + i));
      VD newDecay = hn::Mul(decay, hn::Load(dd, s.decayMultiplier + i));
      newDecay = hn::IfThenElseZero(hn::Ge(newDecay, hn::Set(dd, smallestNormal)), newDecay);
      hn::Store(hn::IfThenElse(active, newTime, time), dd, s.time + i);
      hn::Store(hn::IfThenElse(active, newDecay, decay), dd, s.decayFactor + i);
      continue;
    }
    VD rise = one;
    uint32_t exactBits = 0; // lanes that need the standard pow
    if (!hn::AllFalse(dd, hn::And(active, risen))) {
      const MD positiveTime = hn::Gt(time, zero);
      const VD y = hn::Mul(power, hn::Log(dd, hn::IfThenElse(positiveTime, time, one)));
      const VD absY = hn::Abs(y);
      const MD finiteRange = hn::And(positiveTime, hn::Lt(absY, hn::Set(dd, 700.0)));
      // Below e^-750 the power rounds to +0 in any correct rounding.
      const MD vanishes = hn::And(positiveTime, hn::Lt(y, hn::Set(dd, -750.0)));
      // (+0)^p is +0 for every p > 0.
      const MD zeroTime = hn::And(hn::Eq(time, zero), hn::Gt(power, zero));
      if (valueUsed) {
        VD fast = hn::Exp(dd, y);
        fast = hn::IfThenElse(vanishes, zero, fast);
        fast = hn::IfThenElse(zeroTime, zero, fast);
        const VD out = hn::Div(hn::Mul(fast, decay), normalizer);
        const VD band = hn::Mul(hn::Add(hn::Mul(absY, hn::Set(dd, 18.0)), hn::Set(dd, 16.0)),
          hn::Set(dd, 0x1p-52));
        const VD low = hn::Mul(out, hn::Sub(one, band));
        const VD high = hn::Mul(out, hn::Add(one, band));
        const auto lowF = hn::PromoteTo(dd, hn::DemoteTo(df4, low));
        const auto highF = hn::PromoteTo(dd, hn::DemoteTo(df4, high));
        const MD normalOut = hn::And(hn::Gt(hn::Abs(out), hn::Set(dd, 0x1p-1000)),
          hn::Lt(hn::Abs(out), hn::Set(dd, 0x1p1000)));
        const MD decided = hn::And(hn::And(finiteRange, normalOut),
          hn::And(hn::Eq(lowF, highF), hn::Gt(hn::Abs(fast), hn::Set(dd, 0x1p-1000))));
        const MD known = hn::Or(decided, hn::Or(vanishes, zeroTime));
        rise = hn::IfThenElse(risen, fast, one);
        exactBits = maskBitsD(dd, hn::AndNot(known, hn::And(active, risen)));
      } else {
        // Only whether the value is finite matters (a non-finite value
        // freezes the envelope): below e^700 the power is finite, and the
        // bump it is divided into stays below about 1.
        const MD finite = hn::Or(hn::Or(zeroTime, vanishes),
          hn::And(positiveTime, hn::Lt(y, hn::Set(dd, 700.0))));
        exactBits = maskBitsD(dd, hn::AndNot(finite, hn::And(active, risen)));
        rise = hn::IfThenElse(risen, zero, one);
      }
    }

    VD out = hn::Div(hn::Mul(rise, decay), normalizer);
    if (exactBits != 0) {
      alignas(32) double o[4];
      hn::Store(out, dd, o);
      for (size_t k = 0; k < n; ++k)
        if (exactBits & (1u << k)) {
          const size_t lane = i + k;
          o[k] = modEnvelopeOut(std::pow(s.time[lane], s.power[lane]), s.decayFactor[lane],
            s.normalizer[lane]);
        }
      out = hn::Load(dd, o);
    }

    const MD finiteOut = hn::IsFinite(out);
    hn::StoreU(hn::DemoteTo(df4, hn::IfThenElseZero(finiteOut, out)), df4, eOut + i);

    const MD advance = hn::And(active, finiteOut);
    const VD newTime = hn::Add(time, hn::Load(dd, s.timeStep + i));
    VD newDecay = hn::Mul(decay, hn::Load(dd, s.decayMultiplier + i));
    newDecay = hn::IfThenElseZero(hn::Ge(newDecay, hn::Set(dd, smallestNormal)), newDecay);
    hn::Store(hn::IfThenElse(advance, newTime, time), dd, s.time + i);
    hn::Store(hn::IfThenElse(advance, newDecay, decay), dd, s.decayFactor + i);
  }
}

// ---------------------------------------------------------------------------
// Oscillators

struct OscillatorInputs {
  float lfoTermFreq; // lfoToFreq * lfo
  float lfoTermSync;
  float modEnvToFreq;
  float modEnvToSync;
  float ratio;
  float sync;
  float fixedTick; // the fixed frequency of the sync type, divided by the rate
  int32_t syncType;
  int32_t order;
};

OscillatorInputs oscillatorInputs(const VoiceInputs& in, int which, float sampleRate)
{
  OscillatorInputs o;
  const float lfo = in.lfo;
  const float modEnvToFreq = which == 0 ? in.modEnvToFreq1 : in.modEnvToFreq2;
  const float modEnvToSync = which == 0 ? in.modEnvToSync1 : in.modEnvToSync2;
  const float lfoToFreq = which == 0 ? in.lfoToFreq1 : in.lfoToFreq2;
  const float lfoToSync = which == 0 ? in.lfoToSync1 : in.lfoToSync2;
  o.lfoTermFreq = lfoToFreq * lfo;
  o.lfoTermSync = lfoToSync * lfo;
  o.modEnvToFreq = modEnvToFreq;
  o.modEnvToSync = modEnvToSync;
  o.ratio = which == 0 ? in.osc1Ratio : in.osc2Ratio;
  o.sync = which == 0 ? in.osc1Sync : in.osc2Sync;
  o.syncType = which == 0 ? in.osc1SyncType : in.osc2SyncType;
  o.order = which == 0 ? in.osc1PTROrder : in.osc2PTROrder;

  const float s1 = o.sync + 1.0f;
  auto fixed = [&](float depth) {
    return (depth * 0.5f * lfo + depth + 1.5f) * 2.0f * (s1 * s1 * s1);
  };
  o.fixedTick = 0.0f;
  if (o.syncType == code(SyncType::fixedMaster)) o.fixedTick = fixed(modEnvToSync) / sampleRate;
  if (o.syncType == code(SyncType::fixedSlave)) o.fixedTick = fixed(modEnvToFreq) / sampleRate;
  return o;
}

HWY_INLINE VF clampUnitV(D d, VF x)
{
  const VF one = hn::Set(d, 1.0f);
  const VF minusOne = hn::Set(d, -1.0f);
  return hn::IfThenElse(hn::Lt(x, minusOne), minusOne, hn::IfThenElse(hn::Lt(x, one), x, one));
}

HWY_INLINE VF waveformV(D d, int32_t order, VF t, VF phi, VF height)
{
  const DI di;
  if (order == sineWaveform) {
    const VF arg = hn::Mul(hn::Set(d, 6.2831855f), phi);
    return perLane(d, hn::FirstN(d, hn::Lanes(d)), arg, [](float x) { return -std::sin(x); });
  }
  const int32_t n0 = (order >= 0 && order <= 10) ? order : 7;
  const VF one = hn::Set(d, 1.0f);
  const VF n = hn::Div(phi, t);
  const MF frozen = hn::Not(hn::IsFinite(n));
  const VF frozenRamp = hn::Sub(hn::Mul(hn::Set(d, 2.0f), phi), one);
  if (n0 == 0) {
    const VF plain = hn::Sub(hn::Div(hn::Mul(hn::Add(t, t), phi), t), one);
    return hn::IfThenElse(frozen, frozenRamp, plain);
  }
  const VF ramp = hn::Sub(hn::Sub(hn::Mul(hn::Mul(hn::Set(d, 2.0f), t), n),
                            hn::Mul(hn::Set(d, static_cast<float>(n0)), t)), one);
  const MF inTransition = hn::AndNot(frozen, hn::Lt(n, hn::Set(d, static_cast<float>(n0 - 1))));
  VF result = hn::IfThenElse(frozen, frozenRamp, ramp);
  if (hn::AllFalse(d, inTransition)) return result;

  // piece = n >= 1 ? int(n) : 0, with n < order - 1 here.
  const VF pieceSource = hn::IfThenElseZero(hn::And(inTransition, hn::Ge(n, one)), n);
  const VI piece = hn::ConvertTo(di, pieceSource);
  const float* table = &LaneTables::ptrByPiece.c[n0 - 1][0][0];
#if HWY_TARGET == HWY_AVX2 || HWY_TARGET == HWY_AVX3 || HWY_TARGET == HWY_AVX3_DL
  // Eight lanes: pieces 0..7 by a lane permutation (gathers are slow on
  // some CPUs), piece 8 (order 10 only) by a select.
  const auto indices = hn::IndicesFromVec(d, hn::Min(piece, hn::Set(di, 7)));
  const MF lastPiece = hn::RebindMask(d, hn::Eq(piece, hn::Set(di, 8)));
  auto coefficient = [&](int32_t m) {
    const float* row = table + m * 16;
    return hn::IfThenElse(lastPiece, hn::Set(d, row[8]), hn::TableLookupLanes(hn::Load(d, row), indices));
  };
#else
  auto coefficient = [&](int32_t m) { return hn::GatherIndex(d, table + m * 16, piece); };
#endif
  VF sum;
  if (n0 >= ptrLocalFirstOrder) {
    // In nested form in the time since the piece began.
    const VF u = hn::Sub(n, hn::ConvertTo(d, piece));
    sum = coefficient(n0);
    for (int32_t i = n0 - 1; i >= 0; --i) sum = hn::Add(hn::Mul(sum, u), coefficient(i));
  } else {
    sum = coefficient(0);
    VF power = one;
    for (int32_t m = 1; m <= n0; ++m) {
      power = hn::Mul(power, n);
      sum = hn::Add(sum, hn::Mul(coefficient(m), power));
    }
  }
  return hn::IfThenElse(inTransition, hn::Add(ramp, hn::Mul(height, sum)), result);
}

// One oscillator for one chunk: frequency step, then the sample. Writes the
// state of the lanes of active only and returns the output.
template <bool All>
HWY_INLINE VF oscillatorStep(D d, VoiceLaneState& s, int which, size_t i, MF active,
  const OscillatorInputs& c, VF e, VF noteFrequency, VF phaseFm, VF syncFm, float sampleRate)
{
  const VF one = hn::Set(d, 1.0f);
  const VF zero = hn::Zero(d);
  const VF sr = hn::Set(d, sampleRate);

  const VF fNote = hn::Add(hn::Add(hn::Mul(hn::Mul(e, hn::Set(d, c.modEnvToFreq)), e),
    hn::Set(d, c.lfoTermFreq)), one);
  const VF fSync = hn::Add(hn::Add(hn::Mul(hn::Mul(e, hn::Set(d, c.modEnvToSync)), e),
    hn::Set(d, c.lfoTermSync)), one);
  const VF ratio = hn::Set(d, c.ratio);

  VF t, m;
  switch (c.syncType) {
    case code(SyncType::ratio):
      t = hn::Div(hn::Mul(hn::Mul(hn::Mul(fSync, noteFrequency), ratio), hn::Set(d, c.sync)), sr);
      m = hn::Div(hn::Mul(hn::Mul(fNote, noteFrequency), ratio), sr);
      break;
    case code(SyncType::fixedMaster):
      t = hn::Div(hn::Mul(hn::Mul(fNote, noteFrequency), ratio), sr);
      m = hn::Set(d, c.fixedTick);
      break;
    case code(SyncType::fixedSlave):
      t = hn::Set(d, c.fixedTick);
      m = hn::Div(hn::Mul(hn::Mul(fSync, noteFrequency), ratio), sr);
      break;
    default:
      t = hn::Div(hn::Mul(hn::Mul(fNote, noteFrequency), ratio), sr);
      m = zero;
      break;
  }

  const VF phase = hn::Load(d, s.phase[which] + i);
  const VF height = hn::Load(d, s.height[which] + i);
  const VF masterPhase = hn::Load(d, s.masterPhase[which] + i);
  const VF output = hn::Load(d, s.output[which] + i);

  const VF mp = hn::Add(hn::Add(m, syncFm), masterPhase);
  const MF wrapped = hn::Or(hn::Or(hn::Ge(mp, one), hn::Lt(mp, zero)), hn::IsNaN(mp));
  // Wraps are rare: their work is done only when a lane wraps.
  const bool anyWrapped = !hn::AllFalse(d, wrapped);

  // The master wrapped: the slave restarts at the master's fraction.
  VF mpWrapped = mp;
  VF hWrapped = output;
  MF clamped = hn::FirstN(d, 0);
  if (anyWrapped) {
    mpWrapped = hn::Sub(mp, hn::Floor(mp));
    mpWrapped = hn::IfThenElseZero(hn::IsFinite(mpWrapped), mpWrapped);
    const MF hasMaster = hn::AndNot(hn::IsNaN(m), hn::Ne(m, zero));
    const VF r = hn::Div(t, m);
    hWrapped = hn::Sub(r, hn::Floor(r));
    hWrapped = hn::IfThenElse(hn::IsFinite(hWrapped), hWrapped, one);
    hWrapped = hn::IfThenElse(hasMaster, hWrapped, output);
    clamped = hn::AndNot(hasMaster, wrapped);
  }

  // The slave runs on. A phase in [0, 1) stays as it is; one outside wraps,
  // one not finite (or not a number) restarts at 0.
  VF ph = hn::Add(hn::Add(phaseFm, t), phase);
  const MF slaveWrap = hn::Or(hn::Ge(ph, one), hn::Lt(ph, zero));
  VF hRun = height;
  if (!hn::AllFalse(d, hn::Or(slaveWrap, hn::IsNaN(ph)))) {
    hRun = hn::IfThenElse(slaveWrap, one, height);
    ph = hn::IfThenElse(slaveWrap, hn::Sub(ph, hn::Floor(ph)), ph);
    ph = hn::IfThenElseZero(hn::IsFinite(ph), ph);
  }

  const VF newPhase = anyWrapped ? hn::IfThenElse(wrapped, mpWrapped, ph) : ph;
  const VF newHeight = anyWrapped ? hn::IfThenElse(wrapped, hWrapped, hRun) : hRun;
  const VF newMasterPhase = anyWrapped ? hn::IfThenElse(wrapped, mpWrapped, mp) : mp;

  VF out = waveformV(d, c.order, t, newPhase, newHeight);
  if (anyWrapped) out = hn::IfThenElse(clamped, clampUnitV(d, out), out);

  hn::Store(pick<All>(active, newPhase, phase), d, s.phase[which] + i);
  hn::Store(pick<All>(active, newHeight, height), d, s.height[which] + i);
  hn::Store(pick<All>(active, newMasterPhase, masterPhase), d, s.masterPhase[which] + i);
  hn::Store(pick<All>(active, out, output), d, s.output[which] + i);
  return out;
}

// ---------------------------------------------------------------------------
// Gain envelope

HWY_INLINE VF advanceRampV(D d, VF value, VF target, VF step)
{
  const MF rising = hn::Lt(value, target);
  const MF moving = hn::Or(rising, hn::Gt(value, target));
  const VF next = hn::Add(value, step);
  const MF reached = hn::Or(hn::And(rising, hn::Ge(next, target)),
    hn::AndNot(rising, hn::Le(next, target)));
  const MF snap = hn::Or(hn::Or(hn::Eq(next, value), reached),
    hn::Le(hn::Abs(hn::Sub(next, target)), hn::Set(d, LaneTables::snapDistance)));
  return hn::IfThenElse(moving, hn::IfThenElse(snap, target, next), value);
}

HWY_INLINE VF fadeV(D d, const VoiceBank::Constants& c, VI counter, VF level)
{
  const DI di;
  const int32_t last = c.fadeLength < VoiceBank::Constants::fadeTableSize ? c.fadeLength : -1;
  const MF inTable = hn::RebindMask(d, hn::And(hn::Gt(counter, hn::Set(di, -1)),
    hn::Lt(counter, hn::Set(di, last + 1))));
  const VI index = hn::IfThenElseZero(hn::RebindMask(di, inTable), counter);
  VF factor = hn::GatherIndex(d, c.fadeTable, index);
  if (!hn::AllTrue(d, inTable)) {
    alignas(32) int32_t counters[laneCount];
    alignas(32) float f[laneCount];
    hn::Store(counter, di, counters);
    hn::Store(factor, d, f);
    const uint32_t outside = maskBits(d, hn::Not(inTable));
    for (size_t k = 0; k < hn::Lanes(d); ++k)
      if (outside & (1u << k)) {
        const float ratio = static_cast<float>(counters[k]) / static_cast<float>(c.fadeLength);
        const float angle = static_cast<float>(3.141592653589793 * ratio);
        f[k] = (1.0f - std::cos(angle)) * 0.5f;
      }
    factor = hn::Load(d, f);
  }
  return hn::Mul(factor, level);
}

// Returns the envelope's sample; writes the state of the lanes of active.
template <bool All>
HWY_INLINE VF gainEnvelopeStep(D d, VoiceLaneState& s, const VoiceBank::Constants& c, size_t i, MF active)
{
  const DI di;
  const VF one = hn::Set(d, 1.0f);
  const VF zero = hn::Zero(d);

  const VF sustainCurrent = hn::Load(d, s.sustainCurrent + i);
  const VF sc = advanceRampV(d, sustainCurrent, hn::Load(d, s.sustainTarget + i), hn::Load(d, s.sustainStep + i));

  const VI stage = hn::Load(di, s.gainStage + i);
  const MF isSustain = hn::RebindMask(d, hn::Eq(stage, hn::Set(di, code(GainEnvelope::Stage::sustain))));
  if (hn::AllTrue(d, hn::Or(hn::Not(active), isSustain))) {
    // Sustaining lanes give the sustain level and change nothing else.
    hn::Store(pick<All>(active, sc, sustainCurrent), d, s.sustainCurrent + i);
    return sc;
  }
  const MF isAttack = hn::RebindMask(d, hn::Eq(stage, hn::Set(di, code(GainEnvelope::Stage::attack))));
  const MF isDecay = hn::RebindMask(d, hn::Eq(stage, hn::Set(di, code(GainEnvelope::Stage::decay))));
  const MF isRelease = hn::RebindMask(d, hn::Eq(stage, hn::Set(di, code(GainEnvelope::Stage::release))));
  const MF isFadeOut = hn::RebindMask(d, hn::Eq(stage, hn::Set(di, code(GainEnvelope::Stage::fadeOut))));

  const VF value = hn::Load(d, s.gainValue + i);
  const VF multiplier = hn::Load(d, s.multiplier + i);
  const VF threshold = hn::Load(d, s.threshold + i);
  const VI counter = hn::Load(di, s.fadeCounter + i);

  const MF multiplies = hn::Or(hn::Or(isAttack, isDecay), hn::Or(isRelease, isFadeOut));
  VF newValue = hn::IfThenElse(multiplies, hn::Mul(multiplier, value), value);
  VI newStage = stage;
  VF newMultiplier = multiplier;

  // Attack: out is the value; at 1 the decay starts.
  const MF attackEnds = hn::And(isAttack, hn::Ge(newValue, one));
  if (!hn::AllFalse(d, hn::And(active, attackEnds))) {
    newStage = hn::IfThenElse(hn::RebindMask(di, attackEnds), hn::Set(di, code(GainEnvelope::Stage::decay)), newStage);
    // The attack ends at full level.
    newValue = hn::IfThenElse(attackEnds, one, newValue);
    alignas(32) float mult[laneCount];
    hn::Store(newMultiplier, d, mult);
    const uint32_t bits = maskBits(d, hn::And(active, attackEnds));
    for (size_t k = 0; k < hn::Lanes(d); ++k)
      if (bits & (1u << k)) {
        const size_t lane = i + k;
        mult[k] = std::pow(s.threshold[lane], 1.0f / (s.decayTime[lane] * c.sampleRate));
      }
    newMultiplier = hn::Load(d, mult);
  }

  // Decay toward the sustain level.
  const VF decayOut = hn::Add(hn::Mul(newValue, hn::Load(d, s.gainOneMinusSustain + i)), sc);
  const MF decayEnds = hn::And(isDecay, hn::Not(hn::Gt(decayOut, hn::Add(sc, threshold))));
  newStage = hn::IfThenElse(hn::RebindMask(di, decayEnds), hn::Set(di, code(GainEnvelope::Stage::sustain)), newStage);

  // Release: below the threshold the fade-out takes over.
  const VF releaseOut = hn::Mul(newValue, hn::Load(d, s.releaseLevel + i));
  const MF releaseEnds = hn::And(isRelease, hn::Not(hn::Gt(newValue, threshold)));
  newValue = hn::IfThenElse(releaseEnds, releaseOut, newValue);
  newStage = hn::IfThenElse(hn::RebindMask(di, releaseEnds), hn::Set(di, code(GainEnvelope::Stage::fadeOut)), newStage);

  // Fade-out: count down, then finish.
  const VI fadeOutCounter = hn::Sub(counter, hn::Set(di, 1));
  const MF fadeOutRuns = hn::And(isFadeOut, hn::RebindMask(d, hn::Gt(fadeOutCounter, hn::Zero(di))));
  const MF fadeOutEnds = hn::AndNot(fadeOutRuns, isFadeOut);
  newStage = hn::IfThenElse(hn::RebindMask(di, fadeOutEnds), hn::Set(di, code(GainEnvelope::Stage::finished)), newStage);
  newValue = hn::IfThenElse(fadeOutEnds, zero, newValue);

  // The start fade of attack, decay and a running release.
  const MF fadesIn = hn::Or(hn::Or(isAttack, isDecay), hn::AndNot(releaseEnds, isRelease));
  const MF fadeStep = hn::And(fadesIn, hn::RebindMask(d, hn::Lt(counter, hn::Set(di, c.fadeLength))));
  const VI stepCounter = hn::Add(counter, hn::Set(di, 1));
  VI newCounter = hn::IfThenElse(hn::RebindMask(di, fadeStep), stepCounter, counter);
  newCounter = hn::IfThenElse(hn::RebindMask(di, isFadeOut), fadeOutCounter, newCounter);

  // The unfaded sample of each stage.
  VF out = zero;
  out = hn::IfThenElse(isAttack, newValue, out);
  out = hn::IfThenElse(isDecay, decayOut, out);
  out = hn::IfThenElse(isSustain, sc, out);
  out = hn::IfThenElse(isRelease, releaseOut, out);
  const MF faded = hn::Or(fadeStep, fadeOutRuns);
  if (!hn::AllFalse(d, hn::And(active, faded))) {
    // fade() of the counter after the step; the fade-out fades its value.
    const VF level = hn::IfThenElse(isFadeOut, newValue, out);
    out = hn::IfThenElse(faded, fadeV(d, c, newCounter, level), out);
  }
  out = hn::IfThenElseZero(hn::Or(hn::Or(isAttack, isDecay), hn::Or(isSustain, hn::Or(isRelease, fadeOutRuns))), out);

  hn::Store(pick<All>(active, sc, sustainCurrent), d, s.sustainCurrent + i);
  hn::Store(pick<All>(active, newValue, value), d, s.gainValue + i);
  hn::Store(pick<All>(active, newMultiplier, multiplier), d, s.multiplier + i);
  hn::Store(pick<All>(active, newStage, stage), di, s.gainStage + i);
  hn::Store(pick<All>(active, newCounter, counter), di, s.fadeCounter + i);
  return out;
}

// ---------------------------------------------------------------------------
// Filter envelope; writes the state of the lanes of active.

template <bool All>
HWY_INLINE VF filterEnvelopeStep(D d, VoiceLaneState& s, size_t i, MF active)
{
  const DI di;
  const VF one = hn::Set(d, 1.0f);
  const VF zero = hn::Zero(d);
  const VI stage = hn::Load(di, s.filterEnvStage + i);
  const VF value = hn::Load(d, s.filterEnvValue + i);
  const VF sustain = hn::Load(d, s.filterEnvSustain + i);
  const MF isSustain = hn::RebindMask(d, hn::Eq(stage, hn::Set(di, code(FilterEnvelope::Stage::sustain))));
  // Sustaining lanes give their sustain level and change nothing.
  if (hn::AllTrue(d, hn::Or(hn::Not(active), isSustain))) return sustain;
  const MF isAttack = hn::RebindMask(d, hn::Eq(stage, hn::Set(di, code(FilterEnvelope::Stage::attack))));
  const MF isDecay = hn::RebindMask(d, hn::Eq(stage, hn::Set(di, code(FilterEnvelope::Stage::decay))));
  if (hn::AllTrue(d, hn::Or(hn::Not(active), isDecay))) {
    // Every lane decaying: while none reaches the sustain level only the
    // value moves.
    const VF decayValue = hn::Sub(value, hn::Mul(hn::Load(d, s.filterEnvOneMinusSustain + i), hn::Load(d, s.decayStep + i)));
    if (hn::AllTrue(d, hn::Or(hn::Not(active), hn::Gt(decayValue, sustain)))) {
      hn::Store(pick<All>(active, decayValue, value), d, s.filterEnvValue + i);
      return decayValue;
    }
  }
  const MF isRelease = hn::RebindMask(d, hn::Eq(stage, hn::Set(di, code(FilterEnvelope::Stage::release))));

  const VF attackValue = hn::Add(value, hn::Load(d, s.attackStep + i));
  const MF attackEnds = hn::And(isAttack, hn::Ge(attackValue, one));
  const VF decayValue = hn::Sub(value, hn::Mul(hn::Load(d, s.filterEnvOneMinusSustain + i), hn::Load(d, s.decayStep + i)));
  const MF decayEnds = hn::And(isDecay, hn::Not(hn::Gt(decayValue, sustain)));
  const VF releaseValue = hn::Sub(value, hn::Mul(hn::Load(d, s.filterEnvReleaseLevel + i), hn::Load(d, s.releaseStep + i)));
  const MF releaseEnds = hn::And(isRelease, hn::Not(hn::Ge(releaseValue, zero)));

  VF newValue = value;
  newValue = hn::IfThenElse(isAttack, hn::IfThenElse(attackEnds, one, attackValue), newValue);
  newValue = hn::IfThenElse(isDecay, hn::IfThenElse(decayEnds, sustain, decayValue), newValue);
  newValue = hn::IfThenElse(isRelease, hn::IfThenElse(releaseEnds, zero, releaseValue), newValue);

  VI newStage = stage;
  newStage = hn::IfThenElse(hn::RebindMask(di, attackEnds), hn::Set(di, code(FilterEnvelope::Stage::decay)), newStage);
  newStage = hn::IfThenElse(hn::RebindMask(di, decayEnds), hn::Set(di, code(FilterEnvelope::Stage::sustain)), newStage);
  newStage = hn::IfThenElse(hn::RebindMask(di, releaseEnds), hn::Set(di, code(FilterEnvelope::Stage::finished)), newStage);

  const MF running = hn::Or(hn::Or(isAttack, isDecay), hn::Or(isSustain, isRelease));
  const VF out = hn::IfThenElseZero(running, hn::IfThenElse(isSustain, sustain, newValue));

  hn::Store(pick<All>(active, newValue, value), d, s.filterEnvValue + i);
  hn::Store(pick<All>(active, newStage, stage), di, s.filterEnvStage + i);
  return out;
}

// ---------------------------------------------------------------------------
// Filter coefficients for the lanes of recompute.

// The coefficients computed last in a call, with what they were computed
// from: the computation is a function of the type, cutoff and q alone, so a
// lane with the same three (bit for bit) takes them as they are.
struct CoefficientMemo {
  bool valid = false;
  int32_t type = 0;
  uint32_t cutoff = 0;
  uint32_t q = 0;
  float b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
};

HWY_INLINE uint32_t floatBits(float x)
{
  uint32_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

void exactCoefficients(VoiceLaneState& s, float sampleRate, size_t lane, CoefficientMemo& memo)
{
  const int32_t type = s.stageType[lane];
  const uint32_t cutoff = floatBits(s.cutoff[lane]);
  const uint32_t q = floatBits(s.q[lane]);
  if (!(memo.valid && memo.type == type && memo.cutoff == cutoff && memo.q == q)) {
    Biquad stage(sampleRate);
    stage.type = static_cast<FilterType>(type);
    stage.cutoff = s.cutoff[lane];
    stage.q = s.q[lane];
    stage.computeCoefficients();
    memo = {true, type, cutoff, q, stage.b0, stage.b1, stage.b2, stage.a1, stage.a2};
  }
  s.b0[lane] = memo.b0;
  s.b1[lane] = memo.b1;
  s.b2[lane] = memo.b2;
  s.a1[lane] = memo.a1;
  s.a2[lane] = memo.a2;
}

// The same formulas with vector sin, cos and sinh; the double steps stay
// double.
HWY_INLINE void vectorCoefficients(D d, VoiceLaneState& s, float sampleRate, size_t i, MF lanesToSet)
{
  const DI di;
  const DD dd;
  const DF4 df4;
  const VF cutoff = hn::Load(d, s.cutoff + i);
  const VF q = hn::Load(d, s.q + i);
  alignas(32) float buf[laneCount];
  alignas(32) float qBuf[laneCount];
  hn::Store(cutoff, d, buf);
  hn::Store(q, d, qBuf);
  for (size_t k = 0; k < hn::Lanes(d); k += hn::Lanes(dd)) {
    const VD c = hn::PromoteTo(dd, hn::LoadU(df4, buf + k));
    const VD w = hn::Div(hn::Mul(c, hn::Set(dd, 6.283185307179586)), hn::Set(dd, static_cast<double>(sampleRate)));
    hn::StoreU(hn::DemoteTo(df4, w), df4, buf + k);
  }
  const VF w0 = hn::Load(d, buf);
  const VF sn = matchedSin(d, w0);
  const VF cs = matchedCos(d, w0);
  const VF one = hn::Set(d, 1.0f);
  const VF half = hn::Set(d, 0.5f);

  const VI type = hn::Load(di, s.stageType + i);
  const MF isHP = hn::RebindMask(d, hn::Eq(type, hn::Set(di, code(FilterType::highPass))));
  const MF isBP = hn::RebindMask(d, hn::Eq(type, hn::Set(di, code(FilterType::bandPass))));
  const MF isNotch = hn::RebindMask(d, hn::Eq(type, hn::Set(di, code(FilterType::notch))));
  const MF bandwidth = hn::Or(isBP, isNotch);

  VF alpha = hn::Mul(hn::Div(half, q), sn);
  if (!hn::AllFalse(d, hn::And(lanesToSet, bandwidth))) {
    alignas(32) float snBuf[laneCount];
    alignas(32) float wBuf[laneCount];
    hn::Store(sn, d, snBuf);
    hn::Store(w0, d, wBuf);
    for (size_t k = 0; k < hn::Lanes(d); k += hn::Lanes(dd)) {
      const VD qd = hn::PromoteTo(dd, hn::LoadU(df4, qBuf + k));
      const VD wd = hn::PromoteTo(dd, hn::LoadU(df4, wBuf + k));
      const VD sd = hn::PromoteTo(dd, hn::LoadU(df4, snBuf + k));
      const VD arg = hn::Div(hn::Mul(hn::Mul(hn::Set(dd, 0.34657359027997264), qd), wd), sd);
      hn::StoreU(hn::DemoteTo(df4, arg), df4, buf + k);
    }
    // The library's sinhf is often 1 ulp off the rounded value: called per lane.
    const VF sh = hn::Mul(perLane(d, bandwidth, hn::Load(d, buf), [](float a) { return std::sinh(a); }), sn);
    alpha = hn::IfThenElse(bandwidth, sh, alpha);
  }

  const VF oneMinus = hn::Sub(one, cs);
  const VF onePlus = hn::Add(one, cs);
  const VF twoCs = hn::Mul(hn::Set(d, -2.0f), cs);
  // Low-pass by default.
  VF b0 = hn::Mul(oneMinus, half);
  VF b1 = oneMinus;
  VF b2 = hn::Mul(oneMinus, half);
  b0 = hn::IfThenElse(isHP, hn::Mul(onePlus, half), b0);
  b1 = hn::IfThenElse(isHP, hn::Neg(onePlus), b1);
  b2 = hn::IfThenElse(isHP, hn::Mul(onePlus, half), b2);
  b0 = hn::IfThenElse(isBP, alpha, b0);
  b1 = hn::IfThenElse(isBP, hn::Zero(d), b1);
  b2 = hn::IfThenElse(isBP, hn::Neg(alpha), b2);
  b0 = hn::IfThenElse(isNotch, one, b0);
  b1 = hn::IfThenElse(isNotch, twoCs, b1);
  b2 = hn::IfThenElse(isNotch, one, b2);

  const VF a0 = hn::Add(one, alpha);
  const VF a1 = twoCs;
  const VF a2 = hn::Sub(one, alpha);
  const VF inverse = hn::Div(one, a0);
  auto set = [&](float* field, VF v) {
    hn::Store(hn::IfThenElse(lanesToSet, hn::Mul(v, inverse), hn::Load(d, field + i)), d, field + i);
  };
  set(s.b0, b0);
  set(s.b1, b1);
  set(s.b2, b2);
  set(s.a1, a1);
  set(s.a2, a2);
}

// ---------------------------------------------------------------------------

HWY_INLINE VF shapeV(D d, VI shaper, VF x, MF active, MF exactLanes, bool vectorAllowed, bool tanhInLanes)
{
  const DI di;
  const MF isTanh = hn::And(active, hn::RebindMask(d, hn::Eq(shaper, hn::Set(di, code(ShaperType::tanh)))));
  const MF isA = hn::And(active, hn::RebindMask(d, hn::Eq(shaper, hn::Set(di, code(ShaperType::shaperA)))));
  const MF isB = hn::And(active, hn::RebindMask(d, hn::Eq(shaper, hn::Set(di, code(ShaperType::shaperB)))));
  const MF isClip = hn::Not(hn::Or(isTanh, hn::Or(isA, isB)));
  VF v = hn::IfThenElse(isClip, clampUnitV(d, x), x);
  // The library's tanhf is often 1 ulp off the rounded value, and inside the
  // filter loop that grew to 8e-5 of peak at high resonance: its own
  // algorithm in lanes where that is the library's, else called per lane.
  if (tanhInLanes) {
    if (!hn::AllFalse(d, isTanh)) v = hn::IfThenElse(isTanh, standardTanh(d, x), v);
  } else {
    v = perLane(d, isTanh, v, [](float xs) { return VoiceFilter::shape(ShaperType::tanh, xs); });
  }
  if (!hn::AllFalse(d, isA)) {
    VF a = mixedMath(d, isA, exactLanes, vectorAllowed, x,
      [](D dv, VF xv) {
        const VF sine = matchedSin(dv, hn::Mul(hn::Set(dv, 6.2831855f), xv));
        return hn::Div(sine, hn::Add(hn::Mul(hn::Mul(xv, hn::Set(dv, 10.0f)), xv), hn::Set(dv, 1.0f)));
      },
      [](float xs) { return VoiceFilter::shape(ShaperType::shaperA, xs); });
    v = hn::IfThenElse(isA, a, v);
  }
  if (!hn::AllFalse(d, isB)) {
    VF b = mixedMath(d, isB, exactLanes, vectorAllowed, x,
      [](D dv, VF xv) {
        const DD dd;
        const DF4 df4;
        const VF decay = matchedExp(dv, hn::Neg(hn::Abs(xv)));
        alignas(32) float xb[laneCount];
        alignas(32) float eb[laneCount];
        hn::Store(xv, dv, xb);
        hn::Store(decay, dv, eb);
        for (size_t k = 0; k < hn::Lanes(dv); k += hn::Lanes(dd)) {
          const VD xd = hn::PromoteTo(dd, hn::LoadU(df4, xb + k));
          const VD cubic = hn::Mul(hn::Mul(hn::Mul(xd, hn::Set(dd, 0.7439087749328765)), xd), xd);
          const VD r = hn::Mul(hn::PromoteTo(dd, hn::LoadU(df4, eb + k)), cubic);
          hn::StoreU(hn::DemoteTo(df4, r), df4, xb + k);
        }
        return hn::Load(dv, xb);
      },
      [](float xs) { return VoiceFilter::shape(ShaperType::shaperB, xs); });
    v = hn::IfThenElse(isB, b, v);
  }
  return v;
}

// ---------------------------------------------------------------------------
// The samples of a span, in passes over a chunk of samples: the gain
// envelopes first (they decide which lanes are still busy at each sample),
// then the modulation envelopes, the oscillators, and the curve, filter and
// output. Each lane does its operations in the scalar order; a pass only
// changes which lanes' independent work sits next to each other, so that the
// banks' long chains overlap. The passes walk the banks side by side.

constexpr size_t chunkSamples = VoiceBankScratch::chunkSamples;
constexpr size_t maxBanks = VoiceBank::maxBanksPerCall;
using ChunkScratch = VoiceBankScratch;
static_assert(VoiceBankScratch::lanes == laneCount, "the scratch holds a bank's lanes");

// The gain envelopes of one chunk of lanes over the samples of a span
// chunk: g[j] gets each sample, activeBits[j] the lanes busy before it (bits
// of the chunk ored in); busy loses the lanes that end.
HWY_INLINE void gainRun(VoiceLaneState& s, const VoiceBank::Constants& c, size_t i, size_t length, uint32_t& busy,
  float (*g)[laneCount], uint32_t* activeBits)
{
  const D d;
  const DI di;
  const size_t n = hn::Lanes(d);
  const uint32_t full = (1u << n) - 1;
  uint32_t bits = (busy >> i) & full;
  if (bits == 0) return;
  MF active = maskOfBits(d, bits);
  const VI stage = hn::Load(di, s.gainStage + i);
  const MF isSustain = hn::RebindMask(d, hn::Eq(stage, hn::Set(di, code(GainEnvelope::Stage::sustain))));
  if (hn::AllTrue(d, hn::Or(hn::Not(active), isSustain))) {
    // Sustaining lanes stay so for the span and give the sustain level,
    // which only its ramp moves.
    VF sc = hn::Load(d, s.sustainCurrent + i);
    const VF target = hn::Load(d, s.sustainTarget + i);
    const VF step = hn::Load(d, s.sustainStep + i);
    const bool settled = hn::AllTrue(d, hn::Or(hn::Not(active), hn::Eq(sc, target)));
    for (size_t j = 0; j < length; ++j) {
      activeBits[j] |= bits << i;
      if (!settled) sc = hn::IfThenElse(active, advanceRampV(d, sc, target, step), sc);
      hn::Store(sc, d, g[j] + i);
    }
    if (!settled) hn::Store(sc, d, s.sustainCurrent + i);
    return;
  }
  size_t j = 0;
  const MF isDecay = hn::RebindMask(d, hn::Eq(stage, hn::Set(di, code(GainEnvelope::Stage::decay))));
  const MF faded = hn::RebindMask(d, hn::Not(hn::Lt(hn::Load(di, s.fadeCounter + i), hn::Set(di, c.fadeLength))));
  if (hn::AllTrue(d, hn::Or(hn::Not(active), hn::And(isDecay, faded)))) {
    // Decaying lanes past their start fade, in registers until one reaches
    // the sustain level; that sample and the rest take the general step.
    VF sc = hn::Load(d, s.sustainCurrent + i);
    const VF target = hn::Load(d, s.sustainTarget + i);
    const VF step = hn::Load(d, s.sustainStep + i);
    VF value = hn::Load(d, s.gainValue + i);
    const VF multiplier = hn::Load(d, s.multiplier + i);
    const VF oneMinusSustain = hn::Load(d, s.gainOneMinusSustain + i);
    const VF threshold = hn::Load(d, s.threshold + i);
    const bool settled = hn::AllTrue(d, hn::Or(hn::Not(active), hn::Eq(sc, target)));
    for (; j < length; ++j) {
      const VF nextSc = settled ? sc : hn::IfThenElse(active, advanceRampV(d, sc, target, step), sc);
      const VF nextValue = hn::Mul(multiplier, value);
      const VF out = hn::Add(hn::Mul(nextValue, oneMinusSustain), nextSc);
      if (!hn::AllFalse(d, hn::AndNot(hn::Gt(out, hn::Add(nextSc, threshold)), active))) break;
      activeBits[j] |= bits << i;
      sc = nextSc;
      value = bits == full ? nextValue : hn::IfThenElse(active, nextValue, value);
      hn::Store(out, d, g[j] + i);
    }
    hn::Store(sc, d, s.sustainCurrent + i);
    hn::Store(value, d, s.gainValue + i);
  }
  for (; j < length; ++j) {
    activeBits[j] |= bits << i;
    if (bits == 0) continue;
    const VF out = bits == full ? gainEnvelopeStep<true>(d, s, c, i, active) : gainEnvelopeStep<false>(d, s, c, i, active);
    hn::Store(out, d, g[j] + i);
    const VI now = hn::Load(di, s.gainStage + i);
    const MF ended = hn::And(active, hn::RebindMask(d, hn::Eq(now, hn::Set(di, code(GainEnvelope::Stage::finished)))));
    const uint32_t endedBits = maskBits(d, ended);
    if (endedBits != 0) {
      for (size_t k = 0; k < n; ++k)
        if (endedBits & (1u << k)) s.state[i + k] = code(Voice::State::free);
      busy &= ~(endedBits << i);
      bits &= ~endedBits;
      active = maskOfBits(d, bits);
    }
  }
}

template <bool All>
HWY_INLINE void oscillatorChunk(D d, VoiceLaneState& s, size_t i, MF active, const VoiceInputs& in,
  const OscillatorInputs& osc1, const OscillatorInputs& osc2, VF e, float sampleRate, float fmScale, float* o1Out,
  float* o2Out)
{
  const VF zero = hn::Zero(d);
  const VF noteFrequency = hn::Mul(hn::Load(d, s.frequency + i), hn::Set(d, in.pitchBend));
  const VF last1 = hn::Load(d, s.oscLast[0] + i);
  const VF last2 = hn::Load(d, s.oscLast[1] + i);
  // Both FM routes use the previous sample's outputs.
  const VF scale = hn::Set(d, fmScale);
  const VF syncFm1 = hn::Mul(
    hn::Add(hn::Mul(hn::Set(d, in.fmOsc1ToSync1), last1), hn::Mul(hn::Set(d, in.fmOsc2ToSync1), last2)), scale);
  const VF o1 = oscillatorStep<All>(d, s, 0, i, active, osc1, e, noteFrequency, zero, syncFm1, sampleRate);
  const VF o2 = oscillatorStep<All>(d, s, 1, i, active, osc2, e, noteFrequency,
    hn::Mul(hn::Mul(hn::Set(d, in.fmOsc1ToFreq2), last1), scale), zero, sampleRate);
  hn::Store(pick<All>(active, o1, last1), d, s.oscLast[0] + i);
  hn::Store(pick<All>(active, o2, last2), d, s.oscLast[1] + i);
  hn::Store(o1, d, o1Out + i);
  hn::Store(o2, d, o2Out + i);
}

// The values of one sample that every lane shares.
struct SampleConstants {
  float curve;
  float curve3;
  float keyFeedback;
};

// The gain curve, the filter envelope and the filter's coefficients of one
// chunk of lanes at one sample: writes the lanes' gain and oscillator mix,
// and the coefficients the sample filters with where any lane's changed.
template <bool All>
HWY_INLINE void controlChunk(D d, VoiceLaneState& s, const VoiceBank::Constants& c, size_t i, MF active,
  const VoiceInputs& in, const SampleConstants& k, bool vectorAllowed, VF g, VF o1, VF o2, float* gainOut,
  float* mixOut, float (*coefficientsOut)[laneCount], bool& coefficientsChanged, CoefficientMemo& memo)
{
  const DI di;
  const size_t n = hn::Lanes(d);
  const VF zero = hn::Zero(d);
  const VF one = hn::Set(d, 1.0f);
  const VF maxCutoff = hn::Set(d, c.maxCutoff);

  const VF note01 = hn::Load(d, s.note01 + i);
  const MF bypass = hn::RebindMask(d, hn::Ne(hn::Load(di, s.filterBypass + i), hn::Zero(di)));
  const MF filtered = hn::AndNot(bypass, active);

  // This sample's feedback decides where the vector functions may go.
  MF exactLanes = filtered;
  if (vectorAllowed) {
    VF fb = hn::Add(hn::Mul(hn::Set(d, k.keyFeedback), note01), hn::Set(d, in.feedback));
    fb = hn::IfThenElse(hn::Ge(fb, zero), hn::IfThenElse(hn::Lt(fb, one), fb, one), zero);
    exactLanes = hn::And(filtered, hn::Ne(fb, zero));
  }

  // Gain curve; tanh(+-0) is +-0, so a zero curve needs no tanh.
  const VF cv = hn::Set(d, k.curve);
  VF th = hn::Mul(hn::Set(d, k.curve3), g);
  if (k.curve != 0.0f && c.tanhInLanes)
    th = hn::IfThenElse(active, standardTanh(d, th), th);
  else if (k.curve != 0.0f)
    th = mixedMath(d, active, exactLanes, vectorAllowed, th,
      [](D dv, VF xv) { return vectorTanh(dv, xv); }, [](float xs) { return std::tanh(xs); });
  const VF gain = hn::Mul(hn::Add(hn::Mul(hn::Sub(th, g), cv), g), hn::Load(d, s.velocity + i));
  hn::Store(All ? gain : hn::IfThenElse(active, gain, hn::Load(d, s.gain + i)), d, s.gain + i);
  hn::Store(gain, d, gainOut + i);
  hn::Store(hn::Add(hn::Mul(o2, hn::Set(d, in.osc2Gain)), hn::Mul(o1, hn::Set(d, in.osc1Gain))), d, mixOut + i);

  if (hn::AllFalse(d, filtered)) return;
  const bool allFiltered = All && hn::AllTrue(d, filtered);
  const VF fe = allFiltered ? filterEnvelopeStep<true>(d, s, i, filtered) : filterEnvelopeStep<false>(d, s, i, filtered);

  const VF octaves = hn::Mul(hn::Add(hn::Mul(hn::Set(d, in.keyToCutoff), note01),
    hn::Mul(fe, hn::Set(d, in.cutoffAmount))), hn::Set(d, 8.0f));
  const MF bends = hn::And(filtered, hn::Not(hn::Eq(octaves, zero)));
  VF factor = one;
  if (!hn::AllFalse(d, bends)) {
    factor = mixedMath(d, bends, exactLanes, vectorAllowed, octaves,
      [](D dv, VF xv) { return matchedExp2(dv, xv); }, [](float xs) { return std::pow(2.0f, xs); });
    factor = hn::IfThenElse(bends, factor, one);
  }
  VF f = hn::Mul(factor, hn::Set(d, in.cutoff));
  f = hn::IfThenElse(hn::Ge(f, hn::Set(d, 20.0f)), hn::IfThenElse(hn::Lt(f, maxCutoff), f, maxCutoff),
    hn::Set(d, 20.0f));
  VF r = hn::Add(hn::Mul(hn::Mul(fe, hn::Set(d, in.resonanceAmount)), fe), hn::Set(d, in.resonance));
  r = hn::IfThenElse(hn::Ge(r, zero), hn::IfThenElse(hn::Lt(r, one), r, one), zero);
  r = hn::IfThenElse(hn::Gt(r, hn::Set(d, 1e-5f)), r, hn::Set(d, 1e-5f));
  const VF newCutoff = hn::IfThenElseZero(hn::Gt(f, zero), f);

  const VF oldQ = hn::Load(d, s.q + i);
  const VF oldCutoff = hn::Load(d, s.cutoff + i);
  const MF invalid = hn::RebindMask(d, hn::Eq(hn::Load(di, s.coefficientsValid + i), hn::Zero(di)));
  const MF changed = hn::And(filtered, hn::Or(invalid, hn::Or(hn::Ne(oldQ, r), hn::Ne(oldCutoff, newCutoff))));
  if (hn::AllFalse(d, changed)) return;

  hn::Store(hn::IfThenElse(changed, r, oldQ), d, s.q + i);
  hn::Store(hn::IfThenElse(changed, newCutoff, oldCutoff), d, s.cutoff + i);
  hn::Store(hn::IfThenElse(hn::RebindMask(di, changed), hn::Set(di, 1), hn::Load(di, s.coefficientsValid + i)),
    di, s.coefficientsValid + i);
  MF exactChanged = changed;
  if (vectorAllowed) {
    const MF vectorChanged = hn::AndNot(exactLanes, changed);
    if (!hn::AllFalse(d, vectorChanged)) vectorCoefficients(d, s, c.sampleRate, i, vectorChanged);
    exactChanged = hn::And(changed, exactLanes);
  }
  const uint32_t bits = maskBits(d, exactChanged);
  for (size_t l = 0; l < n; ++l)
    if (bits & (1u << l)) exactCoefficients(s, c.sampleRate, i + l, memo);
  hn::Store(hn::Load(d, s.b0 + i), d, coefficientsOut[0] + i);
  hn::Store(hn::Load(d, s.b1 + i), d, coefficientsOut[1] + i);
  hn::Store(hn::Load(d, s.b2 + i), d, coefficientsOut[2] + i);
  hn::Store(hn::Load(d, s.a1 + i), d, coefficientsOut[3] + i);
  hn::Store(hn::Load(d, s.a2 + i), d, coefficientsOut[4] + i);
  coefficientsChanged = true;
}

// The filter's memory of one chunk of lanes, held in registers over a run of
// samples.
struct FilterMemory {
  VF x1[4], x2[4], y1[4], y2[4];
};

// The filter of one chunk of lanes at one sample: input minus fed-back
// output, shaper, four sections. Returns the filtered sample.
template <bool AllFiltered>
HWY_INLINE VF filterSample(D d, FilterMemory& m, VF& lastOutput, VI& fedBackSign, const VF* coefficients, VI shaper,
  bool allClip, MF filtered, VF mix, VF fb, float saturation, bool vectorAllowed, bool tanhInLanes)
{
  const VF zero = hn::Zero(d);
  const MF exactLanes = hn::And(filtered, hn::Ne(fb, zero));
  // With no feedback in any lane the fed-back term is +-0 (the last output is
  // always finite), and mix - (+-0) is mix unless mix is -0: then the input
  // does not wait for the last output. Where mix is -0 (silent oscillators)
  // only the fed-back zero's sign counts: it is taken as the one seen last
  // (fedBackSign) and checked by a branch, so the input waits only when the
  // sign changes.
  VF x;
  const DI di;
  const VI signBit = hn::Set(di, static_cast<int32_t>(0x80000000u));
  if (hn::AllTrue(d, hn::Eq(fb, zero))) {
    const VI mixBits = hn::BitCast(di, mix);
    if (hn::AllFalse(di, hn::Eq(mixBits, signBit))) {
      x = hn::Mul(mix, hn::Set(d, saturation));
    } else {
      const VI sign = hn::And(hn::Xor(hn::BitCast(di, lastOutput), hn::BitCast(di, fb)), signBit);
      if (!hn::AllTrue(di, hn::Eq(sign, fedBackSign))) fedBackSign = sign;
      x = hn::Mul(hn::Sub(mix, hn::BitCast(d, fedBackSign)), hn::Set(d, saturation));
    }
  } else {
    x = hn::Mul(hn::Sub(mix, hn::Mul(lastOutput, fb)), hn::Set(d, saturation));
  }
  VF v = allClip ? clampUnitV(d, x) : shapeV(d, shaper, x, filtered, exactLanes, vectorAllowed, tanhInLanes);
  const VF b0 = coefficients[0];
  const VF b1 = coefficients[1];
  const VF b2 = coefficients[2];
  const VF a1 = coefficients[3];
  const VF a2 = coefficients[4];
  auto section = [&](int sec, VF in) {
    return hn::Sub(hn::Sub(hn::Add(hn::Add(hn::Mul(b0, in), hn::Mul(b1, m.x1[sec])), hn::Mul(b2, m.x2[sec])),
      hn::Mul(a1, m.y1[sec])), hn::Mul(a2, m.y2[sec]));
  };
  if (AllFiltered) {
    // A value that is not finite stays so through every later section (b0
    // times it is infinite or not a number), so a finite last output means
    // every section's output was finite.
    const VF o0 = section(0, v);
    const VF o1 = section(1, o0);
    const VF o2 = section(2, o1);
    const VF o3 = section(3, o2);
    if (hn::AllTrue(d, hn::IsFinite(o3))) {
      const VF o[4] = {o0, o1, o2, o3};
      VF in = v;
      for (int sec = 0; sec < 4; ++sec) {
        m.x2[sec] = m.x1[sec];
        m.x1[sec] = in;
        m.y2[sec] = m.y1[sec];
        m.y1[sec] = o[sec];
        in = o[sec];
      }
      lastOutput = o3;
      return o3;
    }
  }
  for (int sec = 0; sec < 4; ++sec) {
    const VF x1 = m.x1[sec];
    const VF x2 = m.x2[sec];
    const VF y1 = m.y1[sec];
    const VF y2 = m.y2[sec];
    VF o = section(sec, v);
    // A section whose output is not finite clears its memory and passes 0.
    const MF good = hn::IsFinite(o);
    {
      const MF keep = hn::And(filtered, good);
      const MF clear = hn::AndNot(good, filtered);
      auto put = [&](VF newValue, VF oldValue) { return hn::IfThenElse(keep, newValue, hn::IfThenElse(clear, zero, oldValue)); };
      m.x2[sec] = put(x1, x2);
      m.x1[sec] = put(v, x1);
      m.y2[sec] = put(y1, y2);
      m.y1[sec] = put(o, y1);
      o = hn::IfThenElseZero(good, o);
    }
    v = o;
  }
  lastOutput = hn::IfThenElse(filtered, v, lastOutput);
  return v;
}

// One chunk of lanes of one bank for the filter pass.
struct FilterRunLanes {
  VoiceLaneState* s;
  size_t i;                 // first lane of the chunk
  const ChunkScratch* scratch;
  float* out;               // the chunk's sample j at out + j * laneCount + i
};

// The filters and the output of K chunks of lanes over the samples of a span
// chunk, each chunk's filter memory in registers throughout and the chunks'
// chains side by side (where a lane feeds back, a sample waits for the last).
template <size_t K>
HWY_NOINLINE void filterRuns(D d, const FilterRunLanes* runs, size_t length, const VoiceInputs* inputs, size_t stride,
  bool vectorAllowed, bool tanhInLanes)
{
  const DI di;
  const size_t n = hn::Lanes(d);
  const uint32_t full = (1u << n) - 1;
  const VF zero = hn::Zero(d);
  const VF one = hn::Set(d, 1.0f);
  const VF minusZero = hn::Set(d, -0.0f);

  VF note01[K];
  MF bypass[K];
  VI shaper[K];
  bool allClip[K];
  FilterMemory m[K];
  VF lastOutput[K];
  VI fedBackSign[K];
  VF coef[K][5];
  bool anyFiltered[K];
  for (size_t r = 0; r < K; ++r) {
    const VoiceLaneState& s = *runs[r].s;
    const size_t i = runs[r].i;
    note01[r] = hn::Load(d, s.note01 + i);
    bypass[r] = hn::RebindMask(d, hn::Ne(hn::Load(di, s.filterBypass + i), hn::Zero(di)));
    shaper[r] = hn::Load(di, s.shaper + i);
    const MF shaped = hn::RebindMask(d, hn::Or(hn::Eq(shaper[r], hn::Set(di, code(ShaperType::tanh))),
      hn::Or(hn::Eq(shaper[r], hn::Set(di, code(ShaperType::shaperA))),
        hn::Eq(shaper[r], hn::Set(di, code(ShaperType::shaperB))))));
    allClip[r] = hn::AllFalse(d, shaped);
    for (int sec = 0; sec < 4; ++sec) {
      m[r].x1[sec] = hn::Load(d, s.x1[sec] + i);
      m[r].x2[sec] = hn::Load(d, s.x2[sec] + i);
      m[r].y1[sec] = hn::Load(d, s.y1[sec] + i);
      m[r].y2[sec] = hn::Load(d, s.y2[sec] + i);
    }
    lastOutput[r] = hn::Load(d, s.lastOutput + i);
    fedBackSign[r] = hn::Zero(di);
    for (int k = 0; k < 5; ++k) coef[r][k] = hn::Load(d, runs[r].scratch->startCoefficients[k] + i);
    anyFiltered[r] = false;
  }

  for (size_t j = 0; j < length; ++j) {
    const VoiceInputs& in = inputs[j * stride];
    const VF keyFeedback = hn::Set(d, in.keyToFeedback * 2.0f);
    const VF feedback = hn::Set(d, in.feedback);
    for (size_t r = 0; r < K; ++r) {
      const size_t i = runs[r].i;
      const ChunkScratch& sc = *runs[r].scratch;
      float* o = runs[r].out + j * laneCount + i;
      const uint32_t bits = (sc.active[j] >> i) & full;
      if (bits == 0) {
        hn::StoreU(minusZero, d, o);
        continue;
      }
      const MF active = maskOfBits(d, bits);
      const MF filtered = hn::AndNot(bypass[r], active);
      const VF gain = hn::Load(d, sc.gain[j] + i);
      const VF mix = hn::Load(d, sc.mix[j] + i);
      VF result = hn::Mul(mix, gain);
      if (!hn::AllFalse(d, filtered)) {
        anyFiltered[r] = true;
        if (sc.changedAt[j] & (1u << (i / n)))
          for (int k = 0; k < 5; ++k) coef[r][k] = hn::Load(d, sc.coefficients[j][k] + i);
        VF fb = hn::Add(hn::Mul(keyFeedback, note01[r]), feedback);
        fb = hn::IfThenElse(hn::Ge(fb, zero), hn::IfThenElse(hn::Lt(fb, one), fb, one), zero);
        if (bits == full && hn::AllFalse(d, bypass[r])) {
          const VF v = filterSample<true>(d, m[r], lastOutput[r], fedBackSign[r], coef[r], shaper[r], allClip[r], filtered, mix, fb,
            in.saturation, vectorAllowed, tanhInLanes);
          result = hn::Mul(v, gain);
        } else {
          const VF v = filterSample<false>(d, m[r], lastOutput[r], fedBackSign[r], coef[r], shaper[r], allClip[r], filtered, mix, fb,
            in.saturation, vectorAllowed, tanhInLanes);
          result = hn::IfThenElse(filtered, hn::Mul(v, gain), result);
        }
      }
      hn::StoreU(bits == full ? result : hn::IfThenElse(active, result, minusZero), d, o);
    }
  }
  for (size_t r = 0; r < K; ++r) {
    if (!anyFiltered[r]) continue;
    VoiceLaneState& s = *runs[r].s;
    const size_t i = runs[r].i;
    for (int sec = 0; sec < 4; ++sec) {
      hn::Store(m[r].x1[sec], d, s.x1[sec] + i);
      hn::Store(m[r].x2[sec], d, s.x2[sec] + i);
      hn::Store(m[r].y1[sec], d, s.y1[sec] + i);
      hn::Store(m[r].y2[sec], d, s.y2[sec] + i);
    }
    hn::Store(lastOutput[r], d, s.lastOutput + i);
  }
}

// The modulation envelopes of one bank over a chunk of samples whose value
// no sample uses, if no lane it processes has a rise (power 0, normalizer
// 1): the value is then the decay factor itself, in [0, 1] and finite, so
// every processed lane advances, time and decay held in registers. Returns
// false, having done nothing, when a lane has a rise.
HWY_INLINE bool modEnvelopeAdvanceOnly(VoiceLaneState& s, const uint32_t* activeBits, size_t length)
{
  const DD dd;
  const size_t n = hn::Lanes(dd);
  const uint32_t full = (1u << n) - 1;
  uint32_t any = 0;
  for (size_t j = 0; j < length; ++j) any |= activeBits[j];
  for (size_t l = 0; l < laneCount; ++l)
    if (((any >> l) & 1) && (s.power[l] != 0.0 || s.normalizer[l] != 1.0)) return false;
  const VD smallestNormal = hn::Set(dd, DBL_MIN);
  for (size_t i = 0; i < laneCount; i += n) {
    if (((any >> i) & full) == 0) continue;
    VD time = hn::Load(dd, s.time + i);
    VD decay = hn::Load(dd, s.decayFactor + i);
    const VD step = hn::Load(dd, s.timeStep + i);
    const VD multiplier = hn::Load(dd, s.decayMultiplier + i);
    for (size_t j = 0; j < length; ++j) {
      const uint32_t bits = (activeBits[j] >> i) & full;
      if (bits == 0) continue;
      const VD newTime = hn::Add(time, step);
      VD newDecay = hn::Mul(decay, multiplier);
      newDecay = hn::IfThenElseZero(hn::Ge(newDecay, smallestNormal), newDecay);
      if (bits == full) {
        time = newTime;
        decay = newDecay;
      } else {
        const MD active = maskOfBitsD(dd, bits);
        time = hn::IfThenElse(active, newTime, time);
        decay = hn::IfThenElse(active, newDecay, decay);
      }
    }
    hn::Store(time, dd, s.time + i);
    hn::Store(decay, dd, s.decayFactor + i);
  }
  return true;
}

// states: bankCount banks (at most maxBanks) of one sample rate; inputs[j *
// inputStride] is sample j's; out[(b * samples + j) * 8 + lane]; busyAfter,
// if not null, gets the busy lanes of bank b after sample j at [b * samples + j].
void ProcessBanks(VoiceLaneState* const* states, VoiceBankScratch* const* scratches, size_t bankCount,
  const VoiceBank::Constants& c,
  const VoiceInputs* inputs, size_t inputStride, size_t samples, const uint32_t* laneMasks, int32_t math,
  float* out, uint8_t* busyAfter)
{
  const D d;
  const size_t n = hn::Lanes(d);
  const uint32_t full = (1u << n) - 1;
  const bool vectorAllowed = math == static_cast<int32_t>(LaneMath::vectorMath);

  CoefficientMemo memo;
  uint32_t busy[maxBanks];
  for (size_t b = 0; b < bankCount; ++b) {
    uint32_t mask = 0;
    for (size_t l = 0; l < laneCount; ++l)
      if (((laneMasks[b] >> l) & 1) && states[b]->state[l] != code(Voice::State::free)) mask |= 1u << l;
    busy[b] = mask;
  }

  for (size_t j0 = 0; j0 < samples; j0 += chunkSamples) {
    const size_t length = samples - j0 < chunkSamples ? samples - j0 : chunkSamples;

    // Gain envelopes: which lanes each sample processes.
    for (size_t b = 0; b < bankCount; ++b) {
      ChunkScratch& sc = (*scratches[b]);
      for (size_t j = 0; j < length; ++j) sc.active[j] = 0;
      for (size_t i = 0; i < laneCount; i += n) gainRun(*states[b], c, i, length, busy[b], sc.g, sc.active);
      if (busyAfter)
        for (size_t j = 0; j < length; ++j)
          busyAfter[b * samples + j0 + j] = static_cast<uint8_t>(j + 1 < length ? sc.active[j + 1] : busy[b]);
    }

    // Modulation envelopes. With every depth at zero the value reaches no
    // sample (e * 0 * e is +0 for every finite e >= 0), only its freezing does.
    bool valueUsed[chunkSamples];
    bool anyValueUsed = false;
    for (size_t j = 0; j < length; ++j) {
      const VoiceInputs& in = inputs[(j0 + j) * inputStride];
      valueUsed[j] = in.modEnvToFreq1 != 0.0f || in.modEnvToSync1 != 0.0f || in.modEnvToFreq2 != 0.0f
        || in.modEnvToSync2 != 0.0f;
      anyValueUsed = anyValueUsed || valueUsed[j];
    }
    for (size_t b = 0; b < bankCount; ++b) {
      if (!anyValueUsed && modEnvelopeAdvanceOnly(*states[b], (*scratches[b]).active, length)) continue;
      for (size_t j = 0; j < length; ++j)
        if ((*scratches[b]).active[j] != 0) modEnvelopeStep(*states[b], (*scratches[b]).active[j], valueUsed[j], (*scratches[b]).e[j]);
    }

    // Oscillators.
    for (size_t j = 0; j < length; ++j) {
      const VoiceInputs& in = inputs[(j0 + j) * inputStride];
      const OscillatorInputs osc1 = oscillatorInputs(in, 0, c.sampleRate);
      const OscillatorInputs osc2 = oscillatorInputs(in, 1, c.sampleRate);
      for (size_t b = 0; b < bankCount; ++b) {
        const uint32_t active = (*scratches[b]).active[j];
        for (size_t i = 0; i < laneCount && active != 0; i += n) {
          const uint32_t bits = (active >> i) & full;
          if (bits == 0) continue;
          const VF e = valueUsed[j] ? hn::Load(d, (*scratches[b]).e[j] + i) : hn::Zero(d);
          if (bits == full)
            oscillatorChunk<true>(d, *states[b], i, maskOfBits(d, bits), in, osc1, osc2, e, c.sampleRate,
              c.fmScale, (*scratches[b]).o1[j], (*scratches[b]).o2[j]);
          else
            oscillatorChunk<false>(d, *states[b], i, maskOfBits(d, bits), in, osc1, osc2, e, c.sampleRate,
              c.fmScale, (*scratches[b]).o1[j], (*scratches[b]).o2[j]);
        }
      }
    }

    // The gain curves, the filter envelopes and coefficients.
    for (size_t b = 0; b < bankCount; ++b) {
      for (size_t i = 0; i < laneCount; i += n) {
        hn::Store(hn::Load(d, states[b]->b0 + i), d, (*scratches[b]).startCoefficients[0] + i);
        hn::Store(hn::Load(d, states[b]->b1 + i), d, (*scratches[b]).startCoefficients[1] + i);
        hn::Store(hn::Load(d, states[b]->b2 + i), d, (*scratches[b]).startCoefficients[2] + i);
        hn::Store(hn::Load(d, states[b]->a1 + i), d, (*scratches[b]).startCoefficients[3] + i);
        hn::Store(hn::Load(d, states[b]->a2 + i), d, (*scratches[b]).startCoefficients[4] + i);
      }
      for (size_t j = 0; j < length; ++j) (*scratches[b]).changedAt[j] = 0;
    }
    for (size_t j = 0; j < length; ++j) {
      const VoiceInputs& in = inputs[(j0 + j) * inputStride];
      SampleConstants k;
      k.curve = in.gainEnvCurve;
      k.curve3 = 3.0f * k.curve;
      k.keyFeedback = in.keyToFeedback * 2.0f;
      for (size_t b = 0; b < bankCount; ++b) {
        ChunkScratch& sc = (*scratches[b]);
        const uint32_t active = sc.active[j];
        for (size_t i = 0; i < laneCount && active != 0; i += n) {
          const uint32_t bits = (active >> i) & full;
          if (bits == 0) continue;
          const VF g = hn::Load(d, sc.g[j] + i);
          const VF o1 = hn::Load(d, sc.o1[j] + i);
          const VF o2 = hn::Load(d, sc.o2[j] + i);
          bool changed = false;
          if (bits == full)
            controlChunk<true>(d, *states[b], c, i, maskOfBits(d, bits), in, k, vectorAllowed, g, o1, o2, sc.gain[j],
              sc.mix[j], sc.coefficients[j], changed, memo);
          else
            controlChunk<false>(d, *states[b], c, i, maskOfBits(d, bits), in, k, vectorAllowed, g, o1, o2, sc.gain[j],
              sc.mix[j], sc.coefficients[j], changed, memo);
          if (changed) sc.changedAt[j] |= static_cast<uint8_t>(1u << (i / n));
        }
      }
    }

    // The filters and the output.
    {
      FilterRunLanes runs[maxBanks * laneCount];
      size_t runCount = 0;
      for (size_t b = 0; b < bankCount; ++b)
        for (size_t i = 0; i < laneCount; i += n)
          runs[runCount++] = {states[b], i, &(*scratches[b]), out + (b * samples + j0) * laneCount};
      const VoiceInputs* chunkInputs = inputs + j0 * inputStride;
      // Each sample's input waits for the last output where a lane feeds
      // back: then four chunks' chains side by side hide the wait; otherwise
      // one chunk at a time keeps its memory in registers.
      bool waits = false;
      for (size_t j = 0; j < length && !waits; ++j) {
        const VoiceInputs& in = chunkInputs[j * inputStride];
        waits = in.feedback != 0.0f || in.keyToFeedback != 0.0f;
      }
      size_t r = 0;
      if (waits)
        for (; r + 4 <= runCount; r += 4) filterRuns<4>(d, runs + r, length, chunkInputs, inputStride, vectorAllowed, c.tanhInLanes);
      for (; r < runCount; ++r) filterRuns<1>(d, runs + r, length, chunkInputs, inputStride, vectorAllowed, c.tanhInLanes);
    }
  }
}

// Whether standardTanh gives the library's tanhf over a spread of arguments:
// every exponent with mantissas at both ends, in the middle and scattered,
// both signs.
bool TanhMatchesLibrary()
{
  const D d;
  const size_t n = hn::Lanes(d);
  alignas(32) float args[laneCount];
  alignas(32) float got[laneCount];
  uint32_t scatter = 12345u;
  size_t filled = 0;
  bool same = true;
  for (uint32_t exponent = 0; exponent < 256; ++exponent)
    for (uint32_t m = 0; m < 16; ++m)
      for (uint32_t sign = 0; sign < 2; ++sign) {
        scatter = scatter * 1664525u + 1013904223u;
        const uint32_t mantissa = m == 0 ? 0 : m == 1 ? 1 : m == 2 ? 0x7fffff : m == 3 ? 0x400000 : (scatter >> 9);
        const uint32_t bits = (sign << 31) | (exponent << 23) | mantissa;
        std::memcpy(&args[filled++], &bits, sizeof bits);
        if (filled < n) continue;
        hn::Store(standardTanh(d, hn::Load(d, args)), d, got);
        for (size_t k = 0; k < n; ++k) {
          const float expected = std::tanh(args[k]);
          if (std::memcmp(&expected, &got[k], sizeof expected) != 0 && !(std::isnan(expected) && std::isnan(got[k])))
            same = false;
        }
        filled = 0;
      }
  return same;
}

void TanhLanes(const float* x, float* out, size_t count)
{
  const D d;
  const size_t n = hn::Lanes(d);
  alignas(32) float buffer[laneCount];
  for (size_t k = 0; k < count; k += n) {
    const size_t m = count - k < n ? count - k : n;
    for (size_t l = 0; l < n; ++l) buffer[l] = l < m ? x[k + l] : 0.0f;
    hn::Store(standardTanh(d, hn::Load(d, buffer)), d, buffer);
    for (size_t l = 0; l < m; ++l) out[k + l] = buffer[l];
  }
}

} // namespace HWY_NAMESPACE
} // namespace Synth
} // namespace Steinberg
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace Steinberg {
namespace Synth {

HWY_EXPORT(ProcessBanks);
HWY_EXPORT(TanhMatchesLibrary);
HWY_EXPORT(TanhLanes);

void VoiceBank::tanhInLanes(const float* x, float* out, size_t count)
{
  HWY_DYNAMIC_DISPATCH(TanhLanes)(x, out, count);
}

bool VoiceBank::tanhInLanesMatchesLibrary()
{
  static const bool matches = HWY_DYNAMIC_DISPATCH(TanhMatchesLibrary)();
  return matches;
}

void VoiceBank::processBanks(VoiceBank* const* banks, size_t bankCount, const VoiceInputs* inputs,
  size_t inputStride, size_t samples, const uint32_t* laneMasks, float* out, uint8_t* busyAfter)
{
  VoiceLaneState* states[maxBanksPerCall];
  VoiceBankScratch* scratches[maxBanksPerCall];
  for (size_t b = 0; b < bankCount; ++b) {
    states[b] = &banks[b]->s;
    scratches[b] = &banks[b]->scratch;
  }
  HWY_DYNAMIC_DISPATCH(ProcessBanks)(states, scratches, bankCount, banks[0]->constants, inputs, inputStride, samples,
    laneMasks, static_cast<int32_t>(banks[0]->mathMode), out, busyAfter);
}

void VoiceBank::processLanes(const VoiceInputs& inputs, uint32_t laneMask, float* out)
{
  VoiceLaneState* states[1] = {&s};
  VoiceBankScratch* scratches[1] = {&scratch};
  HWY_DYNAMIC_DISPATCH(ProcessBanks)(states, scratches, 1, constants, &inputs, 0, 1, &laneMask,
    static_cast<int32_t>(mathMode), out, nullptr);
}

} // namespace Synth
} // namespace Steinberg
#endif
