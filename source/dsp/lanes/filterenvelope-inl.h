// SPDX-License-Identifier: GPL-3.0-or-later
// FilterEnvelope (filterenvelope.h) in lanes: process. noteOn and release,
// which act at note time, are in voicebank.cpp.
//
// Included once per SIMD target (Highway's per-target include pattern).

#if defined(ZEMBREL_LANE_FILTER_ENVELOPE_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef ZEMBREL_LANE_FILTER_ENVELOPE_INL_H_
#undef ZEMBREL_LANE_FILTER_ENVELOPE_INL_H_
#else
#define ZEMBREL_LANE_FILTER_ENVELOPE_INL_H_
#endif

#include "lanemath-inl.h"

#include "../filterenvelope.h"

HWY_BEFORE_NAMESPACE();
namespace Steinberg {
namespace Synth {
namespace HWY_NAMESPACE {

using FilterStage = FilterEnvelope::Stage;

// FilterEnvelope::process of the lanes of active, the chunk from lane i on:
// returns each lane's value and writes the state of the lanes of active.
template <bool All> HWY_INLINE VF filterEnvelopeStep(D d, VoiceLaneState& s, size_t i, MF active)
{
  const DI di;
  const VF one = hn::Set(d, 1.0f);
  const VF zero = hn::Zero(d);
  const VI stage = hn::Load(di, s.filterEnvStage + i);
  const VF value = hn::Load(d, s.filterEnvValue + i);
  const VF sustain = hn::Load(d, s.filterEnvSustain + i);
  const MF isSustain = isStage(stage, FilterStage::sustain);
  // Sustaining lanes give their sustain level and change nothing.
  if (hn::AllTrue(d, hn::Or(hn::Not(active), isSustain))) return sustain;
  const MF isAttack = isStage(stage, FilterStage::attack);
  const MF isDecay = isStage(stage, FilterStage::decay);
  const VF decayValue =
      hn::Sub(value, hn::Mul(hn::Load(d, s.filterEnvOneMinusSustain + i), hn::Load(d, s.decayStep + i)));
  if (hn::AllTrue(d, hn::Or(hn::Not(active), isDecay))) {
    // Every lane decaying: while none reaches the sustain level only the
    // value moves.
    if (hn::AllTrue(d, hn::Or(hn::Not(active), hn::Gt(decayValue, sustain)))) {
      hn::Store(pick<All>(active, decayValue, value), d, s.filterEnvValue + i);
      return decayValue;
    }
  }
  const MF isRelease = isStage(stage, FilterStage::release);

  const VF attackValue = hn::Add(value, hn::Load(d, s.attackStep + i));
  const MF attackEnds = hn::And(isAttack, hn::Ge(attackValue, one));
  const MF decayEnds = hn::And(isDecay, hn::Not(hn::Gt(decayValue, sustain)));
  const VF releaseValue =
      hn::Sub(value, hn::Mul(hn::Load(d, s.filterEnvReleaseLevel + i), hn::Load(d, s.releaseStep + i)));
  const MF releaseEnds = hn::And(isRelease, hn::Not(hn::Ge(releaseValue, zero)));

  VF newValue = value;
  newValue = hn::IfThenElse(isAttack, hn::IfThenElse(attackEnds, one, attackValue), newValue);
  newValue = hn::IfThenElse(isDecay, hn::IfThenElse(decayEnds, sustain, decayValue), newValue);
  newValue = hn::IfThenElse(isRelease, hn::IfThenElse(releaseEnds, zero, releaseValue), newValue);

  VI newStage = stage;
  newStage = hn::IfThenElse(hn::RebindMask(di, attackEnds), hn::Set(di, code(FilterStage::decay)), newStage);
  newStage = hn::IfThenElse(hn::RebindMask(di, decayEnds), hn::Set(di, code(FilterStage::sustain)), newStage);
  newStage = hn::IfThenElse(hn::RebindMask(di, releaseEnds), hn::Set(di, code(FilterStage::finished)), newStage);

  const MF running = hn::Or(hn::Or(isAttack, isDecay), hn::Or(isSustain, isRelease));
  const VF out = hn::IfThenElseZero(running, hn::IfThenElse(isSustain, sustain, newValue));

  hn::Store(pick<All>(active, newValue, value), d, s.filterEnvValue + i);
  hn::Store(pick<All>(active, newStage, stage), di, s.filterEnvStage + i);
  return out;
}

} // namespace HWY_NAMESPACE
} // namespace Synth
} // namespace Steinberg
HWY_AFTER_NAMESPACE();

#endif
