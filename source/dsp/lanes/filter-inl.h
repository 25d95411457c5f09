// SPDX-License-Identifier: GPL-3.0-or-later
// VoiceFilter (voicefilter.cpp, biquad.cpp) in lanes, in the same order: the
// per-sample control with the sections' coefficients, the shaper, and the
// filter's sample; then the run that filters chunks of lanes over a span
// chunk with their memories in registers. noteOn, which acts at note time,
// is in voicebank.cpp.
//
// Included once per SIMD target (Highway's per-target include pattern).

#if defined(ZEMBREL_LANE_FILTER_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef ZEMBREL_LANE_FILTER_INL_H_
#undef ZEMBREL_LANE_FILTER_INL_H_
#else
#define ZEMBREL_LANE_FILTER_INL_H_
#endif

#include "filterenvelope-inl.h"
#include "lanemath-inl.h"
#include "standardexp2-inl.h"
#include "standardsincos-inl.h"
#include "standardhyperbolic-inl.h"

#include "../biquad.h"
#include "../voiceinputs.h"
#include "../voicefilter.h"

#include <cmath>
#include <type_traits>

HWY_BEFORE_NAMESPACE();
namespace Steinberg {
namespace Synth {
namespace HWY_NAMESPACE {

// --- setControl ---------------------------------------------------------------

// Biquad::computeCoefficients in lanes: the coefficients [b0, b1, b2, a1,
// a2] of one vector of lanes from their cutoff and q, wanted in the lanes of
// `lanes`: w0 in double, sine and cosine by the C library's own sincosf
// algorithm where that gives the library's results, the band-pass's and
// notch's sinh likewise, every float operation as the section does it, in
// its order. (Where the library's own functions are called per lane, one
// chunk of lanes at a time.)
template <class DF> struct LaneTypes {
  hn::Mask<DF> highPass, bandPass, notch;
  bool anyBandwidth;
};

template <class DF>
HWY_INLINE void typedCoefficients(DF d, const VoiceBank::Constants& c, const LaneTypes<DF>& types, hn::Mask<DF> lanes,
                                  const float* cutoff, const float* q, float* const* out)
{
  constexpr bool oneChunk = std::is_same_v<DF, D>;
  using V = hn::Vec<DF>;
  const DD dd;
  const DFD dfd;
  alignas(64) float w[hn::MaxLanes(d)];
  for (size_t k = 0; k < hn::Lanes(d); k += hn::Lanes(dd)) {
    const VD wd = hn::Div(hn::Mul(hn::PromoteTo(dd, hn::LoadU(dfd, cutoff + k)), hn::Set(dd, 6.283185307179586)),
                          hn::Set(dd, static_cast<double>(c.sampleRate)));
    hn::StoreU(hn::DemoteTo(dfd, wd), dfd, w + k);
  }
  V sn, cs;
  const V w0 = hn::Load(d, w);
  if constexpr (oneChunk) {
    if (c.sinCosForm == LaneMathForm::library) {
      sn = perLane(d, lanes, w0, [](float x) { return std::sin(x); });
      cs = perLane(d, lanes, w0, [](float x) { return std::cos(x); });
    } else {
      standardSinCos(d, w0, c.sinCosForm == LaneMathForm::fused, &sn, &cs);
    }
  } else {
    standardSinCos(d, w0, c.sinCosForm == LaneMathForm::fused, &sn, &cs);
  }
  const V one = hn::Set(d, 1.0f);
  const V half = hn::Set(d, 0.5f);
  V alpha = hn::Mul(hn::Div(half, hn::Load(d, q)), sn);
  const auto bandwidth = hn::Or(types.bandPass, types.notch);
  const auto wanted = hn::And(lanes, bandwidth);
  if (types.anyBandwidth && !hn::AllFalse(d, wanted)) {
    alignas(64) float sines[hn::MaxLanes(d)];
    alignas(64) float arguments[hn::MaxLanes(d)];
    hn::Store(sn, d, sines);
    for (size_t k = 0; k < hn::Lanes(d); k += hn::Lanes(dd)) {
      const VD qd = hn::PromoteTo(dd, hn::LoadU(dfd, q + k));
      const VD wd = hn::PromoteTo(dd, hn::LoadU(dfd, w + k));
      const VD sd = hn::PromoteTo(dd, hn::LoadU(dfd, sines + k));
      const VD arg = hn::Div(hn::Mul(hn::Mul(hn::Set(dd, 0.34657359027997264), qd), wd), sd);
      hn::StoreU(hn::DemoteTo(dfd, arg), dfd, arguments + k);
    }
    const V arg = hn::IfThenElseZero(wanted, hn::Load(d, arguments));
    V sh;
    if constexpr (oneChunk)
      sh = c.sinhInLanes ? standardSinh(d, arg) : perLane(d, wanted, arg, [](float x) { return std::sinh(x); });
    else
      sh = standardSinh(d, arg);
    alpha = hn::IfThenElse(bandwidth, hn::Mul(sh, sn), alpha);
  }
  const V oneMinus = hn::Sub(one, cs);
  const V onePlus = hn::Add(one, cs);
  const V twoCs = hn::Mul(hn::Set(d, -2.0f), cs);
  V b0 = hn::IfThenElse(types.highPass, hn::Mul(onePlus, half), hn::Mul(oneMinus, half));
  V b1 = hn::IfThenElse(types.highPass, hn::Neg(onePlus), oneMinus);
  V b2 = b0;
  if (types.anyBandwidth) {
    b0 = hn::IfThenElse(types.bandPass, alpha, b0);
    b1 = hn::IfThenElse(types.bandPass, hn::Zero(d), b1);
    b2 = hn::IfThenElse(types.bandPass, hn::Neg(alpha), b2);
    b0 = hn::IfThenElse(types.notch, one, b0);
    b1 = hn::IfThenElse(types.notch, twoCs, b1);
    b2 = hn::IfThenElse(types.notch, one, b2);
  }
  const V inverse = hn::Div(one, hn::Add(one, alpha));
  hn::Store(hn::Mul(b0, inverse), d, out[0]);
  hn::Store(hn::Mul(b1, inverse), d, out[1]);
  hn::Store(hn::Mul(b2, inverse), d, out[2]);
  hn::Store(hn::Mul(twoCs, inverse), d, out[3]);
  hn::Store(hn::Mul(hn::Sub(one, alpha), inverse), d, out[4]);
}

// The lanes' filter types as masks of one vector of DF, the bank's lanes
// repeated as often as the vector holds them.
template <class DF> HWY_INLINE LaneTypes<DF> laneTypes(DF d, VI type)
{
  const DI di;
  const hn::RebindToSigned<DF> dif;
  hn::Vec<decltype(dif)> wide;
  if constexpr (std::is_same_v<DF, D>) {
    wide = type;
  } else {
    alignas(64) int32_t repeated[hn::MaxLanes(d) > laneCount ? hn::MaxLanes(d) : laneCount];
    for (size_t k = 0; k < hn::Lanes(d); k += laneCount) hn::Store(type, di, repeated + k);
    wide = hn::Load(dif, repeated);
  }
  auto is = [&](FilterType t) { return hn::RebindMask(d, hn::Eq(wide, hn::Set(dif, code(t)))); };
  LaneTypes<DF> types {is(FilterType::highPass), is(FilterType::bandPass), is(FilterType::notch), false};
  types.anyBandwidth = !hn::AllFalse(d, hn::Or(types.bandPass, types.notch));
  return types;
}

// Biquad::computeCoefficients of the lanes of `lanes` (the chunk from lane i
// on), written to their state.
HWY_INLINE void computeCoefficients(D d, VoiceLaneState& s, const VoiceBank::Constants& c, size_t i, MF lanes)
{
  const DI di;
  alignas(32) float computed[5][laneCount];
  float* const out[5] = {computed[0], computed[1], computed[2], computed[3], computed[4]};
  typedCoefficients(d, c, laneTypes(d, hn::Load(di, s.stageType + i)), lanes, s.cutoff + i, s.q + i, out);
  float* const fields[5] = {s.b0, s.b1, s.b2, s.a1, s.a2};
  for (int k = 0; k < 5; ++k)
    hn::Store(hn::IfThenElse(lanes, hn::Load(d, computed[k]), hn::Load(d, fields[k] + i)), d, fields[k] + i);
}

// The octaves the key and the filter envelope's value fe move the cutoff by.
HWY_INLINE VF cutoffOctaves(D d, const VoiceInputs& in, VF note01, VF fe)
{
  return hn::Mul(hn::Add(hn::Mul(hn::Set(d, in.keyToCutoff), note01), hn::Mul(fe, hn::Set(d, in.cutoffAmount))),
                 hn::Set(d, 8.0f));
}

// Whether the cutoff and q are the inputs' own, limited, whatever the
// envelope does: without envelope or key amounts +-0 octaves give a factor
// of 1, and fe * 0 * fe + resonance is the resonance, whatever fe is.
HWY_INLINE bool fixedCutoffAndQ(const VoiceInputs& in)
{
  return in.keyToCutoff == 0.0f && in.cutoffAmount == 0.0f && in.resonanceAmount == 0.0f;
}

HWY_INLINE void fixedCutoffAndQ(D d, const VoiceBank::Constants& c, const VoiceInputs& in, VF& f, VF& r)
{
  f = hn::Set(d, limitToRange(in.cutoff, 20.0f, c.maxCutoff));
  const float q = limitToUnitInterval(in.resonance);
  r = hn::Set(d, q > 1e-5f ? q : 1e-5f);
}

// The cutoff f and q r from the cutoff's factor (2^octaves where they bend
// it, else 1) and the envelope's value fe.
HWY_INLINE void cutoffAndQOf(D d, const VoiceBank::Constants& c, const VoiceInputs& in, VF factor, VF fe, VF& f, VF& r)
{
  f = limitToRangeV(d, hn::Mul(factor, hn::Set(d, in.cutoff)), 20.0f, c.maxCutoff);
  r = hn::Add(hn::Mul(hn::Mul(fe, hn::Set(d, in.resonanceAmount)), fe), hn::Set(d, in.resonance));
  r = limitToRangeV(d, r, 0.0f, 1.0f);
  r = hn::IfThenElse(hn::Gt(r, hn::Set(d, 1e-5f)), r, hn::Set(d, 1e-5f));
}

// The cutoff a control of f gives (0 where f is not above 0), and the lanes
// of filtered whose cutoff or q that moves (or whose coefficients were never
// made).
HWY_INLINE VF controlledCutoff(D d, VF f) { return hn::IfThenElseZero(hn::Gt(f, hn::Zero(d)), f); }

HWY_INLINE MF movedLanes(MF filtered, MF valid, VF oldQ, VF r, VF oldCutoff, VF newCutoff)
{
  return hn::And(filtered, hn::Or(hn::Not(valid), hn::Or(hn::Ne(oldQ, r), hn::Ne(oldCutoff, newCutoff))));
}

// VoiceFilter::setControl's cutoff f and q r of the lanes of filtered, the
// chunk from lane i on, from the filter envelope's value fe: envelope and key
// follow each move the cutoff by up to 8 octaves, the result within 20 Hz
// to maxCutoff; the envelope adds to the resonance.
HWY_INLINE void filterCutoffAndQ(D d, VoiceLaneState& s, const VoiceBank::Constants& c, size_t i, MF filtered,
                                 const VoiceInputs& in, VF fe, VF& f, VF& r)
{
  const DI di;
  const VF zero = hn::Zero(d);
  const VF one = hn::Set(d, 1.0f);
  const VF octaves = cutoffOctaves(d, in, hn::Load(d, s.note01 + i), fe);
  const MF bends = hn::And(filtered, hn::Not(hn::Eq(octaves, zero)));
  VF factor = one;
  if (!hn::AllFalse(d, bends)) {
    // A sustaining filter envelope gives the same octaves again: the last
    // power, kept with its argument's bits, is the library's 2^octaves.
    const VF memoOctaves = hn::Load(d, s.cutoffOctaves + i);
    const VF memoFactor = hn::Load(d, s.cutoffFactor + i);
    const MF known = hn::RebindMask(d, hn::Eq(hn::BitCast(di, octaves), hn::BitCast(di, memoOctaves)));
    const MF unknown = hn::AndNot(known, bends);
    VF powers = memoFactor;
    if (!hn::AllFalse(d, unknown)) {
      const VF computed = c.exp2InLanes ? standardExp2(d, octaves)
                                        : perLane(d, unknown, octaves, [](float x) { return std::pow(2.0f, x); });
      powers = hn::IfThenElse(unknown, computed, memoFactor);
      hn::Store(hn::IfThenElse(unknown, octaves, memoOctaves), d, s.cutoffOctaves + i);
      hn::Store(powers, d, s.cutoffFactor + i);
    }
    factor = hn::IfThenElse(bends, powers, one);
  }
  cutoffAndQOf(d, c, in, factor, fe, f, r);
}

// VoiceFilter::setControl's cutoff and resonance of the lanes of filtered,
// the chunk from lane i on, at one sample: runs their filter envelope, and
// where a lane's cutoff or q moved computes its coefficients, writes the
// chunk's coefficients to coefficientsOut and sets changed. (The feedback
// and the drive are taken where the filter runs.)
template <bool All>
HWY_INLINE void filterControl(D d, VoiceLaneState& s, const VoiceBank::Constants& c, size_t i, MF filtered,
                              const VoiceInputs& in, float (*coefficientsOut)[laneCount], bool& changed)
{
  const DI di;
  const bool allFiltered = All && hn::AllTrue(d, filtered);
  const VF fe =
      allFiltered ? filterEnvelopeStep<true>(d, s, i, filtered) : filterEnvelopeStep<false>(d, s, i, filtered);

  VF f, r;
  if (fixedCutoffAndQ(in))
    fixedCutoffAndQ(d, c, in, f, r);
  else
    filterCutoffAndQ(d, s, c, i, filtered, in, fe, f, r);

  // Settled controls give the same coefficients again; only a change needs
  // the sine, cosine and division.
  const VF newCutoff = controlledCutoff(d, f);
  const VF oldQ = hn::Load(d, s.q + i);
  const VF oldCutoff = hn::Load(d, s.cutoff + i);
  const MF valid = hn::RebindMask(d, hn::Ne(hn::Load(di, s.coefficientsValid + i), hn::Zero(di)));
  const MF moved = movedLanes(filtered, valid, oldQ, r, oldCutoff, newCutoff);
  if (hn::AllFalse(d, moved)) return;

  hn::Store(hn::IfThenElse(moved, r, oldQ), d, s.q + i);
  hn::Store(hn::IfThenElse(moved, newCutoff, oldCutoff), d, s.cutoff + i);
  hn::Store(hn::IfThenElse(hn::RebindMask(di, moved), hn::Set(di, 1), hn::Load(di, s.coefficientsValid + i)), di,
            s.coefficientsValid + i);
  computeCoefficients(d, s, c, i, moved);
  hn::Store(hn::Load(d, s.b0 + i), d, coefficientsOut[0] + i);
  hn::Store(hn::Load(d, s.b1 + i), d, coefficientsOut[1] + i);
  hn::Store(hn::Load(d, s.b2 + i), d, coefficientsOut[2] + i);
  hn::Store(hn::Load(d, s.a1 + i), d, coefficientsOut[3] + i);
  hn::Store(hn::Load(d, s.a2 + i), d, coefficientsOut[4] + i);
  changed = true;
}

// filterControl of a bank's lanes at every sample of a chunk, while their
// filter envelope moves the cutoff: the envelopes sample by sample, then the
// cutoffs' 2^x and the coefficients for all samples side by side, as many at
// a time as the widest float vector holds, each value as filterControl
// computes it. Writes the chunk's coefficients and changedAt as the filter
// run reads them. Returns false, having done nothing, where it does not
// apply: a chunk of fewer lanes than the bank, a function the lanes do not
// compute as the library does, or envelopes that do not move the cutoff.
HWY_INLINE bool filterControlChunk(const VoiceBank::Constants& c, VoiceLaneState& s, VoiceBankScratch& sc,
                                   const VoiceInputs* inputs, size_t stride, size_t length)
{
  constexpr size_t chunkSamples = VoiceBankScratch::chunkSamples;
  const D d;
  const DI di;
  const DW dw;
  const size_t n = hn::Lanes(d);
  const uint32_t full = (1u << n) - 1;
  if (n != laneCount || length == 0 || !c.exp2InLanes || c.sinCosForm == LaneMathForm::library) return false;
  if (inputs[0].cutoffAmount == 0.0f) return false;
  // Lanes only end within a chunk: those filtered at its first sample are
  // all that are filtered in it.
  const uint32_t bypassBits = maskBits(d, hn::RebindMask(d, hn::Ne(hn::Load(di, s.filterBypass), hn::Zero(di))));
  const uint32_t firstBits = sc.active[0] & ~bypassBits & full;
  if (firstBits == 0) return false;
  const MF first = maskOfBits(d, firstBits);
  const VI type = hn::Load(di, s.stageType);
  if (!c.sinhInLanes
      && !hn::AllFalse(d,
                       hn::And(first, hn::Or(isStage(type, FilterType::bandPass), isStage(type, FilterType::notch)))))
    return false;
  const VI stage = hn::Load(di, s.filterEnvStage);
  const MF moving = hn::Or(hn::Or(isStage(stage, FilterStage::attack), isStage(stage, FilterStage::decay)),
                           isStage(stage, FilterStage::release));
  if (hn::AllFalse(d, hn::And(first, moving))) return false;

  // The envelopes, and the octaves they move the cutoffs by.
  float(*fe)[laneCount] = sc.filterEnvelope;
  float(*octaves)[laneCount] = sc.octaves;
  uint32_t filteredBits[chunkSamples];
  size_t count = 0; // samples with filtered lanes
  const VF note01 = hn::Load(d, s.note01);
  for (size_t j = 0; j < length; ++j) {
    const uint32_t bits = sc.active[j] & ~bypassBits & full;
    filteredBits[j] = bits;
    if (bits == 0) break;
    count = j + 1;
    const MF filtered = maskOfBits(d, bits);
    const VF v =
        bits == full ? filterEnvelopeStep<true>(d, s, 0, filtered) : filterEnvelopeStep<false>(d, s, 0, filtered);
    hn::Store(v, d, fe[j]);
    hn::Store(cutoffOctaves(d, inputs[j * stride], note01, v), d, octaves[j]);
  }
  float(*powers)[laneCount] = sc.powers;
  const size_t perVector = hn::Lanes(dw) / laneCount;
  const size_t whole = count - count % perVector;
  for (size_t j = 0; j < whole; j += perVector) hn::Store(standardExp2(dw, hn::Load(dw, octaves[j])), dw, powers[j]);
  for (size_t j = whole; j < count; ++j) hn::Store(standardExp2(d, hn::Load(d, octaves[j])), d, powers[j]);

  // Cutoff and q, and the lanes whose cutoff or q moved, sample by sample.
  const VF zero = hn::Zero(d);
  const VF one = hn::Set(d, 1.0f);
  VF q = hn::Load(d, s.q);
  VF cutoff = hn::Load(d, s.cutoff);
  MF valid = hn::RebindMask(d, hn::Ne(hn::Load(di, s.coefficientsValid), hn::Zero(di)));
  VF memoOctaves = hn::Load(d, s.cutoffOctaves);
  VF memoFactor = hn::Load(d, s.cutoffFactor);
  float(*cutoffs)[laneCount] = sc.cutoffs;
  float(*qs)[laneCount] = sc.qs;
  uint32_t movedBits[chunkSamples];
  for (size_t j = 0; j < count; ++j) {
    const VoiceInputs& in = inputs[j * stride];
    const MF filtered = maskOfBits(d, filteredBits[j]);
    VF f, r;
    if (fixedCutoffAndQ(in)) {
      fixedCutoffAndQ(d, c, in, f, r);
    } else {
      const VF oct = hn::Load(d, octaves[j]);
      const MF bends = hn::And(filtered, hn::Not(hn::Eq(oct, zero)));
      const VF power = hn::Load(d, powers[j]);
      memoOctaves = hn::IfThenElse(bends, oct, memoOctaves);
      memoFactor = hn::IfThenElse(bends, power, memoFactor);
      cutoffAndQOf(d, c, in, hn::IfThenElse(bends, power, one), hn::Load(d, fe[j]), f, r);
    }
    const VF newCutoff = controlledCutoff(d, f);
    const MF moved = movedLanes(filtered, valid, q, r, cutoff, newCutoff);
    q = hn::IfThenElse(moved, r, q);
    cutoff = hn::IfThenElse(moved, newCutoff, cutoff);
    valid = hn::Or(valid, moved);
    movedBits[j] = maskBits(d, moved);
    hn::Store(cutoff, d, cutoffs[j]);
    hn::Store(q, d, qs[j]);
  }
  hn::Store(q, d, s.q);
  hn::Store(cutoff, d, s.cutoff);
  hn::Store(hn::IfThenElse(hn::RebindMask(di, valid), hn::Set(di, 1), hn::Zero(di)), di, s.coefficientsValid);
  hn::Store(memoOctaves, d, s.cutoffOctaves);
  hn::Store(memoFactor, d, s.cutoffFactor);

  // The coefficients of every sample where a lane moved, then each lane's
  // as they stand at each sample.
  float(*computed)[chunkSamples][laneCount] = sc.computedCoefficients;
  const LaneTypes<D> types = laneTypes(d, type);
  const LaneTypes<DW> typesWide = laneTypes(dw, type);
  for (size_t j = 0; j < count; j += perVector) {
    const bool wide = j + perVector <= count;
    const uint32_t any = wide && perVector == 2 ? movedBits[j] | movedBits[j + 1] : movedBits[j];
    if (any == 0) continue;
    float* out[5] = {computed[0][j], computed[1][j], computed[2][j], computed[3][j], computed[4][j]};
    if (wide)
      typedCoefficients(dw, c, typesWide, hn::FirstN(dw, hn::Lanes(dw)), cutoffs[j], qs[j], out);
    else
      typedCoefficients(d, c, types, hn::FirstN(d, n), cutoffs[j], qs[j], out);
  }
  float* const fields[5] = {s.b0, s.b1, s.b2, s.a1, s.a2};
  VF now[5];
  for (int k = 0; k < 5; ++k) now[k] = hn::Load(d, fields[k]);
  for (size_t j = 0; j < count; ++j) {
    if (movedBits[j] == 0) continue;
    const MF moved = maskOfBits(d, movedBits[j]);
    for (int k = 0; k < 5; ++k) {
      now[k] = hn::IfThenElse(moved, hn::Load(d, computed[k][j]), now[k]);
      hn::Store(now[k], d, sc.coefficients[j][k]);
    }
    sc.changedAt[j] |= 1u;
  }
  for (int k = 0; k < 5; ++k) hn::Store(now[k], d, fields[k]);
  return true;
}

// --- shape --------------------------------------------------------------------

// ShaperA in lanes: sin(6.2831855 x) / (x * 10 * x + 1), by the library's
// own sine algorithm.
template <class DF> HWY_INLINE hn::Vec<DF> shaperALanes(DF d, const VoiceBank::Constants& c, hn::Vec<DF> x)
{
  const auto sine = standardSin(d, hn::Mul(hn::Set(d, 6.2831855f), x), c.sinForm == LaneMathForm::fused);
  return hn::Div(sine, hn::Add(hn::Mul(hn::Mul(x, hn::Set(d, 10.0f)), x), hn::Set(d, 1.0f)));
}

// VoiceFilter::shape of the lanes of active by their shaper; the others clip.
HWY_INLINE VF shape(D d, const VoiceBank::Constants& c, VI shaper, VF x, MF active)
{
  const DI di;
  const MF isTanh = hn::And(active, hn::RebindMask(d, hn::Eq(shaper, hn::Set(di, code(ShaperType::tanh)))));
  const MF isA = hn::And(active, hn::RebindMask(d, hn::Eq(shaper, hn::Set(di, code(ShaperType::shaperA)))));
  const MF isB = hn::And(active, hn::RebindMask(d, hn::Eq(shaper, hn::Set(di, code(ShaperType::shaperB)))));
  const MF isClip = hn::Not(hn::Or(isTanh, hn::Or(isA, isB)));
  VF v = hn::IfThenElse(isClip, clampUnitV(d, x), x);
  // The library's own tanhf algorithm in lanes where that is the library's,
  // else the library per lane.
  if (c.tanhInLanes) {
    if (!hn::AllFalse(d, isTanh)) v = hn::IfThenElse(isTanh, standardTanh(d, x), v);
  } else {
    v = perLane(d, isTanh, v, [](float xs) { return VoiceFilter::shape(ShaperType::tanh, xs); });
  }
  if (!hn::AllFalse(d, isA)) {
    VF a;
    if (c.sinForm == LaneMathForm::library)
      a = perLane(d, isA, x, [](float xs) { return VoiceFilter::shape(ShaperType::shaperA, xs); });
    else
      a = shaperALanes(d, c, x);
    v = hn::IfThenElse(isA, a, v);
  }
  if (!hn::AllFalse(d, isB))
    v = hn::IfThenElse(isB, perLane(d, isB, x, [](float xs) { return VoiceFilter::shape(ShaperType::shaperB, xs); }),
                       v);
  return v;
}

// --- process ------------------------------------------------------------------

// The filter's memory of one chunk of lanes, held in registers over a run of
// samples.
struct FilterMemory {
  VF x1[4], x2[4], y1[4], y2[4];
};

template <bool AllFiltered>
HWY_INLINE VF filterSections(D d, FilterMemory& m, VF& lastOutput, const VF* coefficients, MF filtered, VF v);

// VoiceFilter::process of one chunk of lanes at one sample: input minus
// fed-back output, shaper, four sections. Returns the filtered sample.
// Shaped: some lane shapes other than by clipping (the clip alone keeps the
// loop small enough for its registers).
template <bool AllFiltered, bool Shaped>
HWY_INLINE VF filterSample(D d, const VoiceBank::Constants& c, FilterMemory& m, VF& lastOutput, VI& fedBackSign,
                           const VF* coefficients, VI shaper, bool allClip, MF filtered, VF mix, VF fb,
                           float saturation)
{
  const VF zero = hn::Zero(d);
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
  const VF v = !Shaped || allClip ? clampUnitV(d, x) : shape(d, c, shaper, x, filtered);
  return filterSections<AllFiltered>(d, m, lastOutput, coefficients, filtered, v);
}

// The four sections of one chunk of lanes at one sample, from the shaped
// input v.
template <bool AllFiltered>
HWY_INLINE VF filterSections(D d, FilterMemory& m, VF& lastOutput, const VF* coefficients, MF filtered, VF v)
{
  const VF zero = hn::Zero(d);
  const VF b0 = coefficients[0];
  const VF b1 = coefficients[1];
  const VF b2 = coefficients[2];
  const VF a1 = coefficients[3];
  const VF a2 = coefficients[4];
  auto section = [&](int sec, VF in) {
    return hn::Sub(hn::Sub(hn::Add(hn::Add(hn::Mul(b0, in), hn::Mul(b1, m.x1[sec])), hn::Mul(b2, m.x2[sec])),
                           hn::Mul(a1, m.y1[sec])),
                   hn::Mul(a2, m.y2[sec]));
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
    const MF keep = hn::And(filtered, good);
    const MF clear = hn::AndNot(good, filtered);
    auto put = [&](VF newValue, VF oldValue) {
      return hn::IfThenElse(keep, newValue, hn::IfThenElse(clear, zero, oldValue));
    };
    m.x2[sec] = put(x1, x2);
    m.x1[sec] = put(v, x1);
    m.y2[sec] = put(y1, y2);
    m.y1[sec] = put(o, y1);
    o = hn::IfThenElseZero(good, o);
    v = o;
  }
  lastOutput = hn::IfThenElse(filtered, v, lastOutput);
  return v;
}

// One chunk of lanes of one bank for the filter run.
struct FilterRunLanes {
  VoiceLaneState* s;
  size_t i; // first lane of the chunk
  const VoiceBankScratch* scratch;
  float* out; // the chunk's sample j at out + j * laneCount + i
};

// The shaped drive (mix times saturation) of every lane of the first
// samples of a chunk, by one shaper (tanh if allTanh, else ShaperA), each
// vector covering whole samples side by side: returns how many samples it
// shaped (those left over fill less than a vector).
HWY_INLINE size_t shapeWide(const VoiceBank::Constants& c, const VoiceBankScratch& sc, const VoiceInputs* inputs,
                            size_t stride, size_t length, bool allTanh, float (*shaped)[laneCount])
{
  const DW dw;
  const size_t perVector = hn::Lanes(dw) / laneCount;
  if (perVector == 0) return 0;
  const size_t whole = length - length % perVector;
  alignas(64) float drive[VoiceBankScratch::chunkSamples][laneCount];
  const D d;
  for (size_t j = 0; j < whole; ++j) hn::Store(hn::Set(d, inputs[j * stride].saturation), d, drive[j]);
  for (size_t j = 0; j < whole; j += perVector) {
    const auto x = hn::Mul(hn::LoadU(dw, sc.mix[j]), hn::Load(dw, drive[j]));
    hn::Store(allTanh ? standardTanh(dw, x) : shaperALanes(dw, c, x), dw, shaped[j]);
  }
  return whole;
}

// The filters and the output of K chunks of lanes over the samples of a span
// chunk, each chunk's filter memory in registers throughout and the chunks'
// chains side by side (where a lane feeds back, a sample waits for the last).
// Bypassed lanes give the mix times the gain. Steady: every lane of the
// chunks plays and is filtered at every sample, and their coefficients hold.
template <size_t K, bool Shaped, bool Steady = false>
HWY_NOINLINE void filterRuns(D d, const VoiceBank::Constants& c, const FilterRunLanes* runs, size_t length,
                             const VoiceInputs* inputs, size_t stride)
{
  const DI di;
  const size_t n = hn::Lanes(d);
  const uint32_t full = (1u << n) - 1;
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

  size_t sampleBySample = length;
  // Without feedback the shaper's input is the mix times the drive, which
  // waits for no output, wherever the mix is not -0 (there the fed-back
  // zero's sign counts): one shaper in every lane, computed in lanes, runs
  // over the whole chunk first, its samples side by side, and only the
  // sections wait for each other.
  alignas(64) float shaped[VoiceBankScratch::chunkSamples][laneCount];
  bool preshaped = false;
  if constexpr (Shaped && K == 1) {
    const VoiceBankScratch& sc = *runs[0].scratch;
    bool withoutFeedback = true;
    for (size_t j = 0; j < length && withoutFeedback; ++j) {
      const VoiceInputs& in = inputs[j * stride];
      withoutFeedback = in.feedback == 0.0f && in.keyToFeedback == 0.0f && sc.active[j] != 0;
    }
    auto every = [&](ShaperType type) { return hn::AllTrue(di, hn::Eq(shaper[0], hn::Set(di, code(type)))); };
    const bool allTanh = c.tanhInLanes && every(ShaperType::tanh);
    const bool allA = c.sinForm != LaneMathForm::library && every(ShaperType::shaperA);
    if (withoutFeedback && (allTanh || allA)) {
      const size_t i = runs[0].i;
      // A chunk that spans whole samples shapes them as one array, as many
      // at a time as the widest float vector holds.
      const size_t from = n == laneCount ? shapeWide(c, sc, inputs, stride, length, allTanh, shaped) : 0;
      for (size_t j = from; j < length; ++j) {
        const VF x = hn::Mul(hn::Load(d, sc.mix[j] + i), hn::Set(d, inputs[j * stride].saturation));
        hn::Store(allTanh ? standardTanh(d, x) : shaperALanes(d, c, x), d, shaped[j] + i);
      }
      preshaped = true;
    }
  }
  const VI signBit = hn::Set(di, static_cast<int32_t>(0x80000000u));
  auto mixHasMinusZero = [&](const VoiceBankScratch& sc, size_t j, size_t i) {
    return !hn::AllFalse(di, hn::Eq(hn::BitCast(di, hn::Load(d, sc.mix[j] + i)), signBit));
  };
  if constexpr (Steady && Shaped && K == 1) {
    const VoiceBankScratch& sc = *runs[0].scratch;
    const size_t i = runs[0].i;
    bool shapeFirst = preshaped;
    for (size_t j = 0; j < length && shapeFirst; ++j) shapeFirst = !mixHasMinusZero(sc, j, i);
    if (shapeFirst) {
      const MF all = hn::FirstN(d, n);
      for (size_t j = 0; j < length; ++j) {
        const VF v = filterSections<true>(d, m[0], lastOutput[0], coef[0], all, hn::Load(d, shaped[j] + i));
        hn::StoreU(hn::Mul(v, hn::Load(d, sc.gain[j] + i)), d, runs[0].out + j * laneCount + i);
      }
      anyFiltered[0] = length > 0;
      sampleBySample = 0; // only the memories are left to store
    }
  }

  for (size_t j = 0; j < sampleBySample; ++j) {
    const VoiceInputs& in = inputs[j * stride];
    // setControl's feedback: key follow plus the amount, within [0, 1];
    // without key follow the same for every lane (+-0 times note01 >= +0
    // keeps the sign of the key amount).
    const VF keyFeedback = hn::Set(d, in.keyToFeedback * 2.0f);
    const VF feedback = hn::Set(d, in.feedback);
    const bool keyFollows = in.keyToFeedback != 0.0f;
    const VF sharedFeedback = hn::Set(d, limitToRange(in.keyToFeedback * 2.0f * 0.0f + in.feedback, 0.0f, 1.0f));
    auto feedbackOf = [&](size_t r) {
      return keyFollows ? limitToRangeV(d, hn::Add(hn::Mul(keyFeedback, note01[r]), feedback), 0.0f, 1.0f)
                        : sharedFeedback;
    };
    for (size_t r = 0; r < K; ++r) {
      const size_t i = runs[r].i;
      const VoiceBankScratch& sc = *runs[r].scratch;
      float* o = runs[r].out + j * laneCount + i;
      const bool shapedBefore = preshaped && !mixHasMinusZero(sc, j, i);
      if constexpr (Steady) {
        const MF all = hn::FirstN(d, n);
        const VF v =
            shapedBefore
                ? filterSections<true>(d, m[r], lastOutput[r], coef[r], all, hn::Load(d, shaped[j] + i))
                : filterSample<true, Shaped>(d, c, m[r], lastOutput[r], fedBackSign[r], coef[r], shaper[r], allClip[r],
                                             all, hn::Load(d, sc.mix[j] + i), feedbackOf(r), in.saturation);
        hn::StoreU(hn::Mul(v, hn::Load(d, sc.gain[j] + i)), d, o);
        anyFiltered[r] = true;
        continue;
      }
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
        const VF fb = feedbackOf(r);
        if (bits == full && hn::AllFalse(d, bypass[r])) {
          const VF v = shapedBefore
                           ? filterSections<true>(d, m[r], lastOutput[r], coef[r], filtered, hn::Load(d, shaped[j] + i))
                           : filterSample<true, Shaped>(d, c, m[r], lastOutput[r], fedBackSign[r], coef[r], shaper[r],
                                                        allClip[r], filtered, mix, fb, in.saturation);
          result = hn::Mul(v, gain);
        } else {
          const VF v =
              shapedBefore
                  ? filterSections<false>(d, m[r], lastOutput[r], coef[r], filtered, hn::Load(d, shaped[j] + i))
                  : filterSample<false, Shaped>(d, c, m[r], lastOutput[r], fedBackSign[r], coef[r], shaper[r],
                                                allClip[r], filtered, mix, fb, in.saturation);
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

} // namespace HWY_NAMESPACE
} // namespace Synth
} // namespace Steinberg
HWY_AFTER_NAMESPACE();

#endif
