// SPDX-License-Identifier: GPL-3.0-or-later
// SyncSawOscillator (syncsawoscillator.cpp) in lanes, in the same order: the
// transition polynomials, the frequency step, process and the waveform. The
// oscillator path is exact: every lane gives the scalar oscillator's phases
// and outputs bit for bit.
//
// Included once per SIMD target (Highway's per-target include pattern).

#ifndef ZEMBREL_LANE_OSCILLATOR_SHARED_
#define ZEMBREL_LANE_OSCILLATOR_SHARED_
#include "../ptrcoefficients.h"

#include <cstring>

namespace Steinberg {
namespace Synth {
namespace LaneTables {

// The transition polynomial coefficients rearranged so that one gather by
// piece fetches the coefficient of one power for every lane:
// c[order - 1][m][piece] of ptrCoefficients (orders 1 to 7) and
// c[order - 1][i][piece] of ptrLocalCoefficients (orders 8 to 10).
struct PtrByPiece {
  alignas(64) float c[ptrMaxOrder][ptrMaxOrder + 1][16];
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

} // namespace LaneTables
} // namespace Synth
} // namespace Steinberg

// The transition polynomials' dispatch by order is inlined into every
// waveform for speed. Under AddressSanitizer, where speed does not count
// and the instrumented kernel is slow to build, it is compiled once per
// vector type instead (a quarter less build time; the same samples).
#if defined(__SANITIZE_ADDRESS__)
#define ZEMBREL_LANE_POLYNOMIAL_DISPATCH HWY_NOINLINE
#else
#define ZEMBREL_LANE_POLYNOMIAL_DISPATCH HWY_INLINE
#endif
#endif

#if defined(ZEMBREL_LANE_OSCILLATOR_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef ZEMBREL_LANE_OSCILLATOR_INL_H_
#undef ZEMBREL_LANE_OSCILLATOR_INL_H_
#else
#define ZEMBREL_LANE_OSCILLATOR_INL_H_
#endif

#include "chunklanes-inl.h"
#include "lanemath-inl.h"
#include "standardsincos-inl.h"

#include "../syncsawoscillator.h"
#include "../voiceinputs.h"

#include <cmath>

HWY_BEFORE_NAMESPACE();
namespace Steinberg {
namespace Synth {
namespace HWY_NAMESPACE {

// The transition polynomials of an order of 1 to 10 at n[k] for every lane
// of K vectors of lanes side by side (n < order - 1 in the lanes whose
// result is used): by piece, in powers of n up to order 7, nested in powers
// of u = n - piece from order 8 on. The K chains of multiplies and adds are
// independent, so they overlap.
template <int32_t order, size_t K, class DT>
HWY_INLINE void transitionPolynomials(DT d, const hn::Vec<DT>* n, const hn::Mask<DT>* inTransition, hn::Vec<DT>* out)
{
  using V = hn::Vec<DT>;
  const hn::RebindToSigned<DT> di;
  const V one = hn::Set(d, 1.0f);
  const float* table = &LaneTables::ptrByPiece.c[order - 1][0][0];
  hn::Vec<decltype(di)> piece[K];
  for (size_t k = 0; k < K; ++k) {
    // piece = n >= 1 ? int(n) : 0
    piece[k] = hn::ConvertTo(di, hn::IfThenElseZero(hn::And(inTransition[k], hn::Ge(n[k], one)), n[k]));
  }
#if HWY_ARCH_X86 && HWY_TARGET <= HWY_AVX2
  // Pieces by a lane permutation of a row of the table (gathers are slow on
  // some CPUs). Eight lanes take pieces 0..7 so, and piece 8 (order 10 only)
  // by a select; sixteen take all nine.
  constexpr bool wholeRow = hn::MaxLanes(DT()) >= 16;
  decltype(hn::IndicesFromVec(d, piece[0])) indices[K];
  hn::Mask<DT> lastPiece[K];
  for (size_t k = 0; k < K; ++k) {
    indices[k] = hn::IndicesFromVec(d, wholeRow ? piece[k] : hn::Min(piece[k], hn::Set(di, 7)));
    if (!wholeRow) lastPiece[k] = hn::RebindMask(d, hn::Eq(piece[k], hn::Set(di, 8)));
  }
  auto coefficient = [&](size_t k, int32_t m) {
    const float* row = table + m * 16;
    const V byPiece = hn::TableLookupLanes(hn::Load(d, row), indices[k]);
    return !wholeRow && order >= 10 ? hn::IfThenElse(lastPiece[k], hn::Set(d, row[8]), byPiece) : byPiece;
  };
#else
  auto coefficient = [&](size_t k, int32_t m) { return hn::GatherIndex(d, table + m * 16, piece[k]); };
#endif
  if constexpr (order >= ptrLocalFirstOrder) {
    V u[K];
    for (size_t k = 0; k < K; ++k) {
      u[k] = hn::Sub(n[k], hn::ConvertTo(d, piece[k]));
      out[k] = coefficient(k, order);
    }
    for (int32_t i = order - 1; i >= 0; --i)
      for (size_t k = 0; k < K; ++k) out[k] = hn::Add(hn::Mul(out[k], u[k]), coefficient(k, i));
  } else {
    V power[K];
    for (size_t k = 0; k < K; ++k) {
      out[k] = coefficient(k, 0);
      power[k] = one;
    }
    for (int32_t m = 1; m <= order; ++m)
      for (size_t k = 0; k < K; ++k) {
        power[k] = hn::Mul(power[k], n[k]);
        out[k] = hn::Add(out[k], hn::Mul(coefficient(k, m), power[k]));
      }
  }
}

// transitionPolynomials of `count` vectors of lanes, four, two or one at a
// time.
template <int32_t order, class DT>
HWY_INLINE void transitionPolynomialsOf(DT d, const hn::Vec<DT>* n, const hn::Mask<DT>* inTransition, size_t count,
                                        hn::Vec<DT>* out)
{
  size_t k = 0;
  for (; k + 4 <= count; k += 4) transitionPolynomials<order, 4>(d, n + k, inTransition + k, out + k);
  for (; k + 2 <= count; k += 2) transitionPolynomials<order, 2>(d, n + k, inTransition + k, out + k);
  for (; k < count; ++k) transitionPolynomials<order, 1>(d, n + k, inTransition + k, out + k);
}

template <class DT>
ZEMBREL_LANE_POLYNOMIAL_DISPATCH void transitionPolynomialsOf(DT d, int32_t order, const hn::Vec<DT>* n,
                                                              const hn::Mask<DT>* inTransition, size_t count,
                                                              hn::Vec<DT>* out)
{
  switch (order) {
    case 1: return transitionPolynomialsOf<1>(d, n, inTransition, count, out);
    case 2: return transitionPolynomialsOf<2>(d, n, inTransition, count, out);
    case 3: return transitionPolynomialsOf<3>(d, n, inTransition, count, out);
    case 4: return transitionPolynomialsOf<4>(d, n, inTransition, count, out);
    case 5: return transitionPolynomialsOf<5>(d, n, inTransition, count, out);
    case 6: return transitionPolynomialsOf<6>(d, n, inTransition, count, out);
    case 7: return transitionPolynomialsOf<7>(d, n, inTransition, count, out);
    case 8: return transitionPolynomialsOf<8>(d, n, inTransition, count, out);
    case 9: return transitionPolynomialsOf<9>(d, n, inTransition, count, out);
    default: return transitionPolynomialsOf<10>(d, n, inTransition, count, out);
  }
}

// What the frequency step of one oscillator reads that every lane shares:
// its part of the voice inputs, and the fixed frequency of its sync type.
struct OscillatorControlLanes {
  float lfoTermFreq; // lfoToFreq * lfo
  float lfoTermSync;
  float modEnvToFreq;
  float modEnvToSync;
  float ratio;
  float sync;
  float fixedTick; // the fixed frequency of the sync type, divided by the rate
  // The frequency factors where the envelope's value is +0: (+-0 + L) + 1
  // is L + 1 for every L, as long as the depths are finite.
  float fNoteAtZero;
  float fSyncAtZero;
  bool depthsFinite;
  int32_t syncType;
  int32_t order;
};

HWY_INLINE OscillatorControlLanes oscillatorControl(const VoiceInputs& in, int which, float sampleRate)
{
  OscillatorControlLanes o;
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
  o.syncType = which == 0 ? in.osc1SyncType : in.osc2SyncType; // an unknown one is off
  o.order = which == 0 ? in.osc1PTROrder : in.osc2PTROrder;
  o.fNoteAtZero = o.lfoTermFreq + 1.0f;
  o.fSyncAtZero = o.lfoTermSync + 1.0f;
  o.depthsFinite = std::isfinite(modEnvToFreq) && std::isfinite(modEnvToSync);

  // Fixed frequencies follow the sync amount and the LFO, and take the
  // envelope depth itself rather than the envelope's value.
  const float s1 = o.sync + 1.0f;
  auto fixed = [&](float depth) { return (depth * 0.5f * lfo + depth + 1.5f) * 2.0f * (s1 * s1 * s1); };
  o.fixedTick = 0.0f;
  if (o.syncType == code(SyncType::fixedMaster)) o.fixedTick = fixed(modEnvToSync) / sampleRate;
  if (o.syncType == code(SyncType::fixedSlave)) o.fixedTick = fixed(modEnvToFreq) / sampleRate;
  return o;
}

// Where one oscillator of a vector of lanes stands after its step, for its
// waveform: the increment, the phase and the height, and what the output
// needs from the step (the lanes clamped, and whether any wrapped).
template <class DT> struct OscillatorWaveOf {
  hn::Vec<DT> t, phase, height;
  hn::Mask<DT> clamped;
  bool anyWrapped;
};
using OscillatorWave = OscillatorWaveOf<D>;

// -sin(x) by the library, lane by lane.
HWY_INLINE VF librarySineWave(D d, VF x)
{
  return perLane(d, hn::FirstN(d, hn::Lanes(d)), x, [](float v) { return -std::sin(v); });
}
#ifdef ZEMBREL_LANE_CHUNK_PAIRS
HWY_INLINE VW librarySineWave(DW dw, VW x)
{
  const D d;
  return hn::Combine(dw, librarySineWave(d, hn::UpperHalf(d, x)), librarySineWave(d, hn::LowerHalf(d, x)));
}
#endif

// The sine waveform at the lanes' phase.
template <class DT> HWY_INLINE hn::Vec<DT> sineWave(DT d, const VoiceBank::Constants& c, hn::Vec<DT> phase)
{
  const hn::Vec<DT> arg = hn::Mul(hn::Set(d, 6.2831855f), phase);
  if (c.sinForm == LaneMathForm::library) return librarySineWave(d, arg);
  return hn::Neg(standardSin(d, arg, c.sinForm == LaneMathForm::fused));
}

// The PTR waveform of order n0 (0 to 10) at the lanes' phase and increment
// outside the transition, with the time since the wrap n, the ramp and the
// lanes in transition (where the polynomial adds to the ramp).
template <class DT>
HWY_INLINE hn::Vec<DT> rampWave(DT d, int32_t n0, const OscillatorWaveOf<DT>& wave, hn::Vec<DT>& n, hn::Vec<DT>& ramp,
                                hn::Mask<DT>& inTransition)
{
  using V = hn::Vec<DT>;
  const V one = hn::Set(d, 1.0f);
  const V t = wave.t;
  const V phi = wave.phase;
  // A slave that does not move (increment 0, or so small that the time since
  // the wrap overflows) is a frozen plain ramp.
  n = hn::Div(phi, t);
  const hn::Mask<DT> frozen = hn::Not(hn::IsFinite(n));
  const V frozenRamp = hn::Sub(hn::Mul(hn::Set(d, 2.0f), phi), one);
  if (n0 == 0) {
    inTransition = hn::FirstN(d, 0);
    const V plain = hn::Sub(hn::Div(hn::Mul(hn::Add(t, t), phi), t), one);
    return hn::IfThenElse(frozen, frozenRamp, plain);
  }
  ramp =
      hn::Sub(hn::Sub(hn::Mul(hn::Mul(hn::Set(d, 2.0f), t), n), hn::Mul(hn::Set(d, static_cast<float>(n0)), t)), one);
  inTransition = hn::AndNot(frozen, hn::Lt(n, hn::Set(d, static_cast<float>(n0 - 1))));
  return hn::IfThenElse(frozen, frozenRamp, ramp);
}

HWY_INLINE int32_t ptrOrder(int32_t order) { return (order >= 0 && order <= 10) ? order : 7; }

// The waveform of a vector of lanes at its phase, increment and height.
template <class DT>
HWY_INLINE hn::Vec<DT> waveform(DT d, const VoiceBank::Constants& c, int32_t order, const OscillatorWaveOf<DT>& wave)
{
  using V = hn::Vec<DT>;
  if (order == sineWaveform) return sineWave(d, c, wave.phase);
  const int32_t n0 = ptrOrder(order);
  V n, ramp;
  hn::Mask<DT> inTransition;
  const V result = rampWave(d, n0, wave, n, ramp, inTransition);
  if (hn::AllFalse(d, inTransition)) return result;
  V polynomial;
  transitionPolynomialsOf(d, n0, &n, &inTransition, 1, &polynomial);
  return hn::IfThenElse(inTransition, hn::Add(ramp, hn::Mul(wave.height, polynomial)), result);
}

// The waveforms of `count` vectors of lanes of one order, side by side:
// their polynomials' chains overlap.
template <class DT>
HWY_INLINE void waveforms(DT d, const VoiceBank::Constants& c, int32_t order, const OscillatorWaveOf<DT>* waves,
                          size_t count, hn::Vec<DT>* out)
{
  using V = hn::Vec<DT>;
  if (order == sineWaveform) {
    for (size_t k = 0; k < count; ++k) out[k] = sineWave(d, c, waves[k].phase);
    return;
  }
  const int32_t n0 = ptrOrder(order);
  constexpr size_t most = vectorsPerCall(DT());
  V ramp[most], n[most], polynomial[most];
  hn::Mask<DT> inTransition[most];
  size_t transitions[most];
  size_t transitionCount = 0;
  for (size_t k = 0; k < count; ++k) {
    out[k] = rampWave(d, n0, waves[k], n[k], ramp[k], inTransition[k]);
    if (!hn::AllFalse(d, inTransition[k])) transitions[transitionCount++] = k;
  }
  if (transitionCount == 0) return;
  // The vectors in transition, packed.
  V packedN[most];
  hn::Mask<DT> packedIn[most];
  for (size_t q = 0; q < transitionCount; ++q) {
    packedN[q] = n[transitions[q]];
    packedIn[q] = inTransition[transitions[q]];
  }
  transitionPolynomialsOf(d, n0, packedN, packedIn, transitionCount, polynomial);
  for (size_t q = 0; q < transitionCount; ++q) {
    const size_t k = transitions[q];
    out[k] = hn::IfThenElse(inTransition[k], hn::Add(ramp[k], hn::Mul(waves[k].height, polynomial[q])), out[k]);
  }
}

// One oscillator of a vector of lanes: the frequency step, then process up
// to the waveform. Writes the phases of the lanes of active only and
// returns what the waveform and the output need. eZero: e is +0 in every
// lane.
template <bool All, class L, class V = hn::Vec<typename L::Tag>>
HWY_INLINE OscillatorWaveOf<typename L::Tag> oscillatorAdvance(const L& lanes, const VoiceBank::Constants& constants,
                                                               int which, hn::Mask<typename L::Tag> active,
                                                               const OscillatorControlLanes& c, V e, bool eZero,
                                                               V noteFrequency, V phaseFm, V syncFm)
{
  using DT = typename L::Tag;
  using M = hn::Mask<DT>;
  const DT d;
  const V one = hn::Set(d, 1.0f);
  const V zero = hn::Zero(d);
  const V sr = hn::Set(d, constants.sampleRate);

  // setFrequency
  V fNote, fSync;
  if (eZero && c.depthsFinite) {
    fNote = hn::Set(d, c.fNoteAtZero);
    fSync = hn::Set(d, c.fSyncAtZero);
  } else {
    fNote = hn::Add(hn::Add(hn::Mul(hn::Mul(e, hn::Set(d, c.modEnvToFreq)), e), hn::Set(d, c.lfoTermFreq)), one);
    fSync = hn::Add(hn::Add(hn::Mul(hn::Mul(e, hn::Set(d, c.modEnvToSync)), e), hn::Set(d, c.lfoTermSync)), one);
  }
  const V ratio = hn::Set(d, c.ratio);
  V t, m;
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

  // process
  auto phaseField = [which](VoiceLaneState& s) { return s.phase[which]; };
  auto heightField = [which](VoiceLaneState& s) { return s.height[which]; };
  auto masterPhaseField = [which](VoiceLaneState& s) { return s.masterPhase[which]; };
  const V phase = lanes.load(phaseField);
  const V height = lanes.load(heightField);
  const V masterPhase = lanes.load(masterPhaseField);
  const V output = lanes.load([which](VoiceLaneState& s) { return s.output[which]; });

  const V mp = hn::Add(hn::Add(m, syncFm), masterPhase);
  const M wrapped = hn::Or(hn::Or(hn::Ge(mp, one), hn::Lt(mp, zero)), hn::IsNaN(mp));
  // Wraps are rare: their work is done only when a lane wraps.
  const bool anyWrapped = !hn::AllFalse(d, wrapped);

  // The master wrapped: the slave restarts at the master's fractional phase,
  // and the jump it makes is where a locked slave would stand; when only
  // sync FM moved the master across 0 or 1, the jump is the last output.
  V mpWrapped = mp;
  V hWrapped = output;
  M clamped = hn::FirstN(d, 0);
  if (anyWrapped) {
    mpWrapped = hn::Sub(mp, hn::Floor(mp));
    mpWrapped = hn::IfThenElseZero(hn::IsFinite(mpWrapped), mpWrapped);
    const M hasMaster = hn::AndNot(hn::IsNaN(m), hn::Ne(m, zero));
    const V r = hn::Div(t, m);
    hWrapped = hn::Sub(r, hn::Floor(r));
    hWrapped = hn::IfThenElse(hn::IsFinite(hWrapped), hWrapped, one);
    hWrapped = hn::IfThenElse(hasMaster, hWrapped, output);
    clamped = hn::AndNot(hasMaster, wrapped);
  }

  // The slave runs on. A phase in [0, 1) stays as it is; one outside wraps,
  // one not finite (or not a number) restarts at 0.
  V ph = hn::Add(hn::Add(phaseFm, t), phase);
  const M slaveWrap = hn::Or(hn::Ge(ph, one), hn::Lt(ph, zero));
  V hRun = height;
  if (!hn::AllFalse(d, hn::Or(slaveWrap, hn::IsNaN(ph)))) {
    hRun = hn::IfThenElse(slaveWrap, one, height);
    ph = hn::IfThenElse(slaveWrap, hn::Sub(ph, hn::Floor(ph)), ph);
    ph = hn::IfThenElseZero(hn::IsFinite(ph), ph);
  }

  const V newPhase = anyWrapped ? hn::IfThenElse(wrapped, mpWrapped, ph) : ph;
  const V newHeight = anyWrapped ? hn::IfThenElse(wrapped, hWrapped, hRun) : hRun;
  const V newMasterPhase = anyWrapped ? hn::IfThenElse(wrapped, mpWrapped, mp) : mp;

  lanes.template store<All>(phaseField, active, newPhase);
  lanes.template store<All>(heightField, active, newHeight);
  lanes.template store<All>(masterPhaseField, active, newMasterPhase);
  return {t, newPhase, newHeight, clamped, anyWrapped};
}

// The output of one oscillator of a vector of lanes from its waveform:
// clamped where the step says, written to the state of the lanes of active
// only.
template <bool All, class L, class V = hn::Vec<typename L::Tag>>
HWY_INLINE V oscillatorOutput(const L& lanes, int which, hn::Mask<typename L::Tag> active,
                              const OscillatorWaveOf<typename L::Tag>& wave, V waveform)
{
  const typename L::Tag d;
  const V out = wave.anyWrapped ? hn::IfThenElse(wave.clamped, clampUnitV(d, waveform), waveform) : waveform;
  lanes.template store<All>([which](VoiceLaneState& s) { return s.output[which]; }, active, out);
  return out;
}

} // namespace HWY_NAMESPACE
} // namespace Synth
} // namespace Steinberg
HWY_AFTER_NAMESPACE();

#endif
