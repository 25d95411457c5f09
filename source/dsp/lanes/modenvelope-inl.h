// SPDX-License-Identifier: GPL-3.0-or-later
// ModEnvelope (modenvelope.h) in lanes: four lanes' doubles at a time, their
// time and decay factor held in registers over a run of samples.
//
// pow(time, power) is evaluated as exp(power * log(time)) with Highway's
// double Log (4 ulp) and Exp (1 ulp). With y = power * log(time), that
// result and the standard library's (under 1 ulp) differ by at most
// (4.5 |y| + 2) * 2^-52 relatively, and rise * decay / normalizer adds one
// rounding to each side. The float value is taken from the vector result
// only when rounding both ends of a band (18 |y| + 16) * 2^-52 wide, about
// three times that bound, gives the same float; otherwise (and for time 0,
// |y| > 700 or results outside the normal range) the lane calls std::pow
// itself, as ModEnvelope::process does.
//
// Included once per SIMD target (Highway's per-target include pattern).

#if defined(ZEMBREL_LANE_MOD_ENVELOPE_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef ZEMBREL_LANE_MOD_ENVELOPE_INL_H_
#undef ZEMBREL_LANE_MOD_ENVELOPE_INL_H_
#else
#define ZEMBREL_LANE_MOD_ENVELOPE_INL_H_
#endif

#include "hwy/contrib/math/math-inl.h"

#include "lanemath-inl.h"

#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>

HWY_BEFORE_NAMESPACE();
namespace Steinberg {
namespace Synth {
namespace HWY_NAMESPACE {

// What a step needs of the envelope's value: the value itself (a
// modulation depth uses it), only whether it is finite (a non-finite value
// freezes the envelope), or nothing at all, since no lane has a rise (power
// 0, normalizer 1): the value is the decay factor itself, in [0, 1].
enum class ModValue { used, finiteness, decayOnly };

// The envelopes of four lanes, from firstLane on.
struct ModEnvelopeLanes {
  ModEnvelopeLanes(DD dd, const VoiceLaneState& s, size_t firstLane)
    : first(firstLane)
    , power(hn::Load(dd, s.power + firstLane))
    , normalizer(hn::Load(dd, s.normalizer + firstLane))
    , timeStep(hn::Load(dd, s.timeStep + firstLane))
    , decayMultiplier(hn::Load(dd, s.decayMultiplier + firstLane))
    , time(hn::Load(dd, s.time + firstLane))
    , decayFactor(hn::Load(dd, s.decayFactor + firstLane))
  {}

  void store(DD dd, VoiceLaneState& s) const
  {
    hn::Store(time, dd, s.time + first);
    hn::Store(decayFactor, dd, s.decayFactor + first);
  }

  // Whether none of the lanes of `lanes` has a rise.
  bool withoutRise(DD dd, MD lanes) const
  {
    const MD plain = hn::And(hn::Eq(power, hn::Zero(dd)), hn::Eq(normalizer, hn::Set(dd, 1.0)));
    return hn::AllTrue(dd, hn::Or(hn::Not(lanes), plain));
  }

  size_t first;
  const VD power;
  const VD normalizer;
  const VD timeStep;
  const VD decayMultiplier;
  VD time;
  VD decayFactor;
};

HWY_INLINE double modEnvelopeOut(double rise, double decay, double normalizer) { return rise * decay / normalizer; }

// ModEnvelope::process for the lanes of `active` (All: every lane): returns
// the value as float where V is used (0 where it is not finite), advances
// the lanes whose value is finite.
template <ModValue V, bool All = false> HWY_INLINE hn::Vec<DFD> modEnvelopeStep(DD dd, ModEnvelopeLanes& m, MD active)
{
  const DFD dfd;
  const VD zero = hn::Zero(dd);
  const VD one = hn::Set(dd, 1.0);
  const VD time = m.time;
  const VD decay = m.decayFactor;

  MD advance = active;
  hn::Vec<DFD> value = hn::Zero(dfd);
  if (V != ModValue::decayOnly) {
    const MD risen = hn::Ne(m.power, zero); // power 0: time^0 is exactly 1
    VD rise = one;
    uint32_t exactBits = 0; // lanes that need the standard pow
    if (!hn::AllFalse(dd, hn::And(active, risen))) {
      const MD positiveTime = hn::Gt(time, zero);
      const VD y = hn::Mul(m.power, hn::Log(dd, hn::IfThenElse(positiveTime, time, one)));
      const VD absY = hn::Abs(y);
      // Below e^-750 the power rounds to +0 in any correct rounding.
      const MD vanishes = hn::And(positiveTime, hn::Lt(y, hn::Set(dd, -750.0)));
      // (+0)^p is +0 for every p > 0.
      const MD zeroTime = hn::And(hn::Eq(time, zero), hn::Gt(m.power, zero));
      if (V == ModValue::used) {
        const MD finiteRange = hn::And(positiveTime, hn::Lt(absY, hn::Set(dd, 700.0)));
        VD fast = hn::Exp(dd, y);
        fast = hn::IfThenElse(vanishes, zero, fast);
        fast = hn::IfThenElse(zeroTime, zero, fast);
        const VD out = hn::Div(hn::Mul(fast, decay), m.normalizer);
        const VD band = hn::Mul(hn::Add(hn::Mul(absY, hn::Set(dd, 18.0)), hn::Set(dd, 16.0)), hn::Set(dd, 0x1p-52));
        const VD lowF = hn::PromoteTo(dd, hn::DemoteTo(dfd, hn::Mul(out, hn::Sub(one, band))));
        const VD highF = hn::PromoteTo(dd, hn::DemoteTo(dfd, hn::Mul(out, hn::Add(one, band))));
        const MD normalOut =
            hn::And(hn::Gt(hn::Abs(out), hn::Set(dd, 0x1p-1000)), hn::Lt(hn::Abs(out), hn::Set(dd, 0x1p1000)));
        const MD decided = hn::And(hn::And(finiteRange, normalOut),
                                   hn::And(hn::Eq(lowF, highF), hn::Gt(hn::Abs(fast), hn::Set(dd, 0x1p-1000))));
        const MD known = hn::Or(decided, hn::Or(vanishes, zeroTime));
        rise = hn::IfThenElse(risen, fast, one);
        exactBits = maskBits(dd, hn::AndNot(known, hn::And(active, risen)));
      } else {
        // Only whether the value is finite matters: below e^700 the power is
        // finite, and the bump it is divided into stays below about 1.
        const MD finite = hn::Or(hn::Or(zeroTime, vanishes), hn::And(positiveTime, hn::Lt(y, hn::Set(dd, 700.0))));
        exactBits = maskBits(dd, hn::AndNot(finite, hn::And(active, risen)));
        rise = hn::IfThenElse(risen, zero, one);
      }
    }

    VD out = hn::Div(hn::Mul(rise, decay), m.normalizer);
    if (exactBits != 0) {
      alignas(64) double o[hn::MaxLanes(dd)], t[hn::MaxLanes(dd)], p[hn::MaxLanes(dd)], f[hn::MaxLanes(dd)],
          n[hn::MaxLanes(dd)];
      hn::Store(out, dd, o);
      hn::Store(time, dd, t);
      hn::Store(m.power, dd, p);
      hn::Store(decay, dd, f);
      hn::Store(m.normalizer, dd, n);
      for (size_t k = 0; k < hn::Lanes(dd); ++k)
        if (exactBits & (1u << k)) o[k] = modEnvelopeOut(std::pow(t[k], p[k]), f[k], n[k]);
      out = hn::Load(dd, o);
    }
    const MD finiteOut = hn::IsFinite(out);
    if (V == ModValue::used) value = hn::DemoteTo(dfd, hn::IfThenElseZero(finiteOut, out));
    advance = hn::And(active, finiteOut);
  }

  // Below the smallest normal double the factor only costs time (subnormal
  // arithmetic) and no longer reaches the float output: it becomes 0.
  const VD newTime = hn::Add(time, m.timeStep);
  VD newDecay = hn::Mul(decay, m.decayMultiplier);
  newDecay = hn::IfThenElseZero(hn::Ge(newDecay, hn::Set(dd, DBL_MIN)), newDecay);
  if (All && V == ModValue::decayOnly) {
    m.time = newTime;
    m.decayFactor = newDecay;
  } else {
    m.time = hn::IfThenElse(advance, newTime, time);
    m.decayFactor = hn::IfThenElse(advance, newDecay, decay);
  }
  return value;
}

// What can reach the oscillators through the envelope's value e over a chunk
// of samples: each sample's four routes, a depth d (0 to 16) and the LFO
// term L beside it, each as the oscillators compute it.
class ModEnvelopeReach {
public:
  ModEnvelopeReach(const VoiceInputs* inputs, size_t stride, size_t samples)
    : inputs(inputs)
    , stride(stride)
    , samples(samples)
  {
    for (size_t j = 0; j < samples; ++j)
      for (const Route& r : routes(j)) largestDepth = r.depth > largestDepth ? r.depth : largestDepth;
  }

  float largest() const { return largestDepth; }

  // Whether every x = (e * d) * e in [+0, y d] leaves every route's factor
  // ((x + L) + 1) as e = +0 leaves it, at every sample of the chunk.
  // Float addition rounds monotonically (a <= b gives a + c <= b + c after
  // rounding), so the ends of the range decide: x = +0, which is e = +0's
  // own ((+0 * d) * +0 is +0), and y d rounded up. For the same reason a
  // smaller y passes where a larger one did, and a larger one fails where a
  // smaller one did: the chunk's answers are kept.
  bool leavesFactorsAsZero(double y)
  {
    if (y <= passedUpTo) return true;
    if (y >= failedFrom) return false;
    bool unmoved = true;
    for (size_t j = 0; j < samples && unmoved; ++j)
      for (const Route& r : routes(j)) {
        if (r.depth == 0.0f) continue; // x is +0 whatever e is
        const double xMax = y * static_cast<double>(r.depth);
        float x = static_cast<float>(xMax);
        if (static_cast<double>(x) < xMax) x = std::nextafter(x, INFINITY);
        const float atZero = (0.0f + r.lfoTerm) + 1.0f;
        const float atMost = (x + r.lfoTerm) + 1.0f;
        if (std::memcmp(&atZero, &atMost, sizeof atZero) != 0) unmoved = false;
      }
    (unmoved ? passedUpTo : failedFrom) = y;
    return unmoved;
  }

private:
  struct Route {
    float depth;
    float lfoTerm;
  };
  std::array<Route, 4> routes(size_t j) const
  {
    const VoiceInputs& in = inputs[j * stride];
    return {{{in.modEnvToFreq1, in.lfoToFreq1 * in.lfo},
             {in.modEnvToSync1, in.lfoToSync1 * in.lfo},
             {in.modEnvToFreq2, in.lfoToFreq2 * in.lfo},
             {in.modEnvToSync2, in.lfoToSync2 * in.lfo}}};
  }

  const VoiceInputs* inputs;
  size_t stride;
  size_t samples;
  float largestDepth = 0.0f;
  double passedUpTo = 0.0;
  double failedFrom = INFINITY;
};

// Whether the lane's value stays finite for the next `samples` samples, so
// that the envelope advances on each: time^power grows with the time (for
// time >= 1; below it stays under 1), the decay factor only falls from 1,
// and the product over the normalizer is then finite as well (a power that
// does not overflow times a factor of at most 1, divided by a normalizer
// that is never 0). Checked at the chunk's end, with a margin for the
// rounding of the accumulated time.
inline bool modEnvelopeStaysFinite(const VoiceLaneState& s, size_t lane, size_t samples)
{
  const double power = s.power[lane];
  if (power == 0.0) return true;
  const double end = s.time[lane] + static_cast<double>(samples + 1) * s.timeStep[lane] * 1.001;
  // Below 2^(k + 1) the power is below 2^(power (k + 1)), which no rounding
  // takes to infinity while that is under 2^1000 (and at most 1, it is at
  // most 1).
  if (std::isfinite(end) && (end <= 1.0 || power * (static_cast<double>(std::ilogb(end)) + 1.0) < 1000.0)) return true;
  return std::isfinite(std::pow(end, power));
}

// For each lane from firstLane on, a value at least std::pow(time, power)
// where the lanes can bound it (time past 0, |power log(time)| below 700),
// else -1. With y = power log(time), exp(y) by Highway's Log and Exp is
// within (4.5 |y| + 2) 2^-52 of the exact power, and the library's within
// 2^-52: raised by four times that, and a rounding, it is above both.
HWY_INLINE void modEnvelopeRiseBounds(DD dd, const VoiceLaneState& s, size_t firstLane, double* out)
{
  const VD time = hn::Load(dd, s.time + firstLane);
  const VD power = hn::Load(dd, s.power + firstLane);
  const VD one = hn::Set(dd, 1.0);
  const MD positive = hn::Gt(time, hn::Zero(dd));
  const VD y = hn::Mul(power, hn::Log(dd, hn::IfThenElse(positive, time, one)));
  const VD absY = hn::Abs(y);
  const VD band = hn::Mul(hn::Add(hn::Mul(absY, hn::Set(dd, 18.0)), hn::Set(dd, 16.0)), hn::Set(dd, 0x1p-52));
  const VD bound = hn::Mul(hn::Exp(dd, y), hn::Add(one, band));
  const MD bounded = hn::And(positive, hn::Lt(absY, hn::Set(dd, 700.0)));
  hn::StoreU(hn::IfThenElse(bounded, bound, hn::Set(dd, -1.0)), dd, out);
}

// The quick part of modEnvelopeNegligible: whether the lane is past its
// peak, and its last value computed in full not far above any bound that
// could pass.
inline bool modEnvelopeMayBeNegligible(const VoiceLaneState& s, size_t lane, const ModEnvelopeReach& reach)
{
  if (!(s.time[lane] >= s.peakTime[lane])) return false;
  const double last = s.modValueLast[lane];
  return !(last * last * static_cast<double>(reach.largest()) > 0x1p-20);
}

// Whether, from the lane's present state on and for the next `samples`
// samples, its value can no longer change any oscillator's increment, so
// that e = 0 gives the same increments and only the time and decay factor
// need to move.
//
// Why this holds. The value enters an increment only as the factor
// ((e * d) * e + L) + 1 in float, d a depth and L the LFO term. Past the
// attack time A the envelope (t / A)^(A C) e^(-C (t - A)) only falls: the
// derivative of its logarithm, A C / t - C, is at most 0 for t >= A. The
// computed values follow the exact curve at the accumulated time and decay
// factor to within a relative 2^-40 over a chunk (one rounding per step of
// each, one ulp of pow), so the value computed now, times 1 + 2^-20, bounds
// every value of the chunk, as long as the power stays finite (it grows
// with the time: checked at the chunk's end). With B that bound, e <=
// B (1 + 2^-24) as a float and x = (e * d) * e <= B^2 d (1 + 2^-20) (the
// margin also covers the double products that compute it). Where every
// route's factor at that x is its factor at +0 (ModEnvelopeReach's test,
// which holds for all smaller x too), the factors, and the increments, are
// those of e = 0.
//
// A power above the library's (riseBound, from modEnvelopeRiseBounds, where
// that is not negative) gives a bound above B, which holds as well. Call it
// only where modEnvelopeMayBeNegligible holds.
inline bool modEnvelopeNegligible(const VoiceLaneState& s, size_t lane, ModEnvelopeReach& reach, size_t samples,
                                  double riseBound)
{
  const double time = s.time[lane];
  const double rise = s.power[lane] == 0.0 ? 1.0 : riseBound >= 0.0 ? riseBound : std::pow(time, s.power[lane]);
  const double bound = modEnvelopeOut(rise, s.decayFactor[lane], s.normalizer[lane]) * (1.0 + 0x1p-20);
  if (!std::isfinite(bound)) return false;
  if (!modEnvelopeStaysFinite(s, lane, samples)) return false;
  return reach.leavesFactorsAsZero(bound * bound * (1.0 + 0x1p-20));
}

} // namespace HWY_NAMESPACE
} // namespace Synth
} // namespace Steinberg
HWY_AFTER_NAMESPACE();

#endif
