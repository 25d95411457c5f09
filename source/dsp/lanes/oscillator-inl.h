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

} // namespace LaneTables
} // namespace Synth
} // namespace Steinberg
#endif

#if defined(ZEMBREL_LANE_OSCILLATOR_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef ZEMBREL_LANE_OSCILLATOR_INL_H_
#undef ZEMBREL_LANE_OSCILLATOR_INL_H_
#else
#define ZEMBREL_LANE_OSCILLATOR_INL_H_
#endif

#include "lanemath-inl.h"
#include "standardsincos-inl.h"

#include "../syncsawoscillator.h"
#include "../voiceinputs.h"

#include <cmath>

HWY_BEFORE_NAMESPACE();
namespace Steinberg {
namespace Synth {
namespace HWY_NAMESPACE {

// The transition polynomial of an order of 1 to 10 at n for every lane (n <
// order - 1 in the lanes whose result is used): by piece, in powers of n up
// to order 7, nested in powers of u = n - piece from order 8 on.
HWY_INLINE VF transitionPolynomial(D d, int32_t order, VF n, MF inTransition)
{
  const DI di;
  const VF one = hn::Set(d, 1.0f);
  // piece = n >= 1 ? int(n) : 0
  const VF pieceSource = hn::IfThenElseZero(hn::And(inTransition, hn::Ge(n, one)), n);
  const VI piece = hn::ConvertTo(di, pieceSource);
  const float* table = &LaneTables::ptrByPiece.c[order - 1][0][0];
#if HWY_ARCH_X86 && HWY_TARGET <= HWY_AVX2
  // Eight lanes: pieces 0..7 by a lane permutation (gathers are slow on
  // some CPUs), piece 8 (order 10 only) by a select.
  const auto indices = hn::IndicesFromVec(d, hn::Min(piece, hn::Set(di, 7)));
  const MF lastPiece = hn::RebindMask(d, hn::Eq(piece, hn::Set(di, 8)));
  const bool ninePieces = order >= 10;
  auto coefficient = [&](int32_t m) {
    const float* row = table + m * 16;
    const VF byPiece = hn::TableLookupLanes(hn::Load(d, row), indices);
    return ninePieces ? hn::IfThenElse(lastPiece, hn::Set(d, row[8]), byPiece) : byPiece;
  };
#else
  auto coefficient = [&](int32_t m) { return hn::GatherIndex(d, table + m * 16, piece); };
#endif
  if (order >= ptrLocalFirstOrder) {
    const VF u = hn::Sub(n, hn::ConvertTo(d, piece));
    VF h = coefficient(order);
    for (int32_t i = order - 1; i >= 0; --i) h = hn::Add(hn::Mul(h, u), coefficient(i));
    return h;
  }
  VF sum = coefficient(0);
  VF power = one;
  for (int32_t m = 1; m <= order; ++m) {
    power = hn::Mul(power, n);
    sum = hn::Add(sum, hn::Mul(coefficient(m), power));
  }
  return sum;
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

// The waveform at the lanes' phase, increment and height.
HWY_INLINE VF waveform(D d, const VoiceBank::Constants& c, int32_t order, VF t, VF phi, VF height)
{
  if (order == sineWaveform) {
    const VF arg = hn::Mul(hn::Set(d, 6.2831855f), phi);
    if (c.sinForm == LaneMathForm::library)
      return perLane(d, hn::FirstN(d, hn::Lanes(d)), arg, [](float x) { return -std::sin(x); });
    return hn::Neg(standardSin(d, arg, c.sinForm == LaneMathForm::fused));
  }
  const int32_t n0 = (order >= 0 && order <= 10) ? order : 7;
  const VF one = hn::Set(d, 1.0f);
  // A slave that does not move (increment 0, or so small that the time since
  // the wrap overflows) is a frozen plain ramp.
  const VF n = hn::Div(phi, t);
  const MF frozen = hn::Not(hn::IsFinite(n));
  const VF frozenRamp = hn::Sub(hn::Mul(hn::Set(d, 2.0f), phi), one);
  if (n0 == 0) {
    const VF plain = hn::Sub(hn::Div(hn::Mul(hn::Add(t, t), phi), t), one);
    return hn::IfThenElse(frozen, frozenRamp, plain);
  }
  const VF ramp =
      hn::Sub(hn::Sub(hn::Mul(hn::Mul(hn::Set(d, 2.0f), t), n), hn::Mul(hn::Set(d, static_cast<float>(n0)), t)), one);
  const MF inTransition = hn::AndNot(frozen, hn::Lt(n, hn::Set(d, static_cast<float>(n0 - 1))));
  const VF result = hn::IfThenElse(frozen, frozenRamp, ramp);
  if (hn::AllFalse(d, inTransition)) return result;
  const VF transition = transitionPolynomial(d, n0, n, inTransition);
  return hn::IfThenElse(inTransition, hn::Add(ramp, hn::Mul(height, transition)), result);
}

// One oscillator of one chunk of lanes: the frequency step, then process.
// Writes the state of the lanes of active only and returns the output.
// eZero: e is +0 in every lane.
template <bool All>
HWY_INLINE VF oscillatorStep(D d, VoiceLaneState& s, const VoiceBank::Constants& constants, int which, size_t i,
                             MF active, const OscillatorControlLanes& c, VF e, bool eZero, VF noteFrequency, VF phaseFm,
                             VF syncFm)
{
  const VF one = hn::Set(d, 1.0f);
  const VF zero = hn::Zero(d);
  const VF sr = hn::Set(d, constants.sampleRate);

  // setFrequency
  VF fNote, fSync;
  if (eZero && c.depthsFinite) {
    fNote = hn::Set(d, c.fNoteAtZero);
    fSync = hn::Set(d, c.fSyncAtZero);
  } else {
    fNote = hn::Add(hn::Add(hn::Mul(hn::Mul(e, hn::Set(d, c.modEnvToFreq)), e), hn::Set(d, c.lfoTermFreq)), one);
    fSync = hn::Add(hn::Add(hn::Mul(hn::Mul(e, hn::Set(d, c.modEnvToSync)), e), hn::Set(d, c.lfoTermSync)), one);
  }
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

  // process
  const VF phase = hn::Load(d, s.phase[which] + i);
  const VF height = hn::Load(d, s.height[which] + i);
  const VF masterPhase = hn::Load(d, s.masterPhase[which] + i);
  const VF output = hn::Load(d, s.output[which] + i);

  const VF mp = hn::Add(hn::Add(m, syncFm), masterPhase);
  const MF wrapped = hn::Or(hn::Or(hn::Ge(mp, one), hn::Lt(mp, zero)), hn::IsNaN(mp));
  // Wraps are rare: their work is done only when a lane wraps.
  const bool anyWrapped = !hn::AllFalse(d, wrapped);

  // The master wrapped: the slave restarts at the master's fractional phase,
  // and the jump it makes is where a locked slave would stand; when only
  // sync FM moved the master across 0 or 1, the jump is the last output.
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

  VF out = waveform(d, constants, c.order, t, newPhase, newHeight);
  if (anyWrapped) out = hn::IfThenElse(clamped, clampUnitV(d, out), out);

  hn::Store(pick<All>(active, newPhase, phase), d, s.phase[which] + i);
  hn::Store(pick<All>(active, newHeight, height), d, s.height[which] + i);
  hn::Store(pick<All>(active, newMasterPhase, masterPhase), d, s.masterPhase[which] + i);
  hn::Store(pick<All>(active, out, output), d, s.output[which] + i);
  return out;
}

} // namespace HWY_NAMESPACE
} // namespace Synth
} // namespace Steinberg
HWY_AFTER_NAMESPACE();

#endif
