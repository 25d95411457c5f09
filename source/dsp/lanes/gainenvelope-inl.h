// SPDX-License-Identifier: GPL-3.0-or-later
// GainEnvelope (gainenvelope.cpp) in lanes, in the same order: the fade and
// process, then the run that steps a chunk of lanes over a span chunk with
// their state in registers. set and release, which act at note time, are in
// voicebank.cpp.
//
// Included once per SIMD target (Highway's per-target include pattern).

#if defined(ZEMBREL_LANE_GAIN_ENVELOPE_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef ZEMBREL_LANE_GAIN_ENVELOPE_INL_H_
#undef ZEMBREL_LANE_GAIN_ENVELOPE_INL_H_
#else
#define ZEMBREL_LANE_GAIN_ENVELOPE_INL_H_
#endif

#include "lanemath-inl.h"
#include "smoother-inl.h"

#include "../gainenvelope.h"
#include "../voice.h"

#include <cmath>

HWY_BEFORE_NAMESPACE();
namespace Steinberg {
namespace Synth {
namespace HWY_NAMESPACE {

using GainStage = GainEnvelope::Stage;

// (1 - cos(pi * counter / fadeLength)) * 0.5 * level, from the bank's table
// of the factor where the counter is in it.
HWY_INLINE VF fade(D d, const VoiceBank::Constants& c, VI counter, VF level)
{
  const DI di;
  const int32_t last = c.fadeLength < VoiceBank::Constants::fadeTableSize ? c.fadeLength : -1;
  const MF inTable =
      hn::RebindMask(d, hn::And(hn::Gt(counter, hn::Set(di, -1)), hn::Lt(counter, hn::Set(di, last + 1))));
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

// The gain envelopes of one chunk of lanes, from firstLane on, held in
// registers over a run of samples. What only set and release change stays
// as it is during a run.
struct GainEnvelopeLanes {
  GainEnvelopeLanes(D d, const VoiceLaneState& s, size_t firstLane, MF active)
    : first(firstLane)
    , sustainTarget(hn::Load(d, s.sustainTarget + firstLane))
    , sustainStep(hn::Load(d, s.sustainStep + firstLane))
    , oneMinusSustain(hn::Load(d, s.gainOneMinusSustain + firstLane))
    , releaseLevel(hn::Load(d, s.releaseLevel + firstLane))
    , threshold(hn::Load(d, s.threshold + firstLane))
    , sustainCurrent(hn::Load(d, s.sustainCurrent + firstLane))
    , value(hn::Load(d, s.gainValue + firstLane))
    , multiplier(hn::Load(d, s.multiplier + firstLane))
    , stage(hn::Load(DI(), s.gainStage + firstLane))
    , fadeCounter(hn::Load(DI(), s.fadeCounter + firstLane))
    // A sustain level on its target stays there: its ramp step leaves it.
    , settled(hn::AllTrue(d, hn::Or(hn::Not(active), hn::Eq(sustainCurrent, sustainTarget))))
  {}

  void store(D d, VoiceLaneState& s) const
  {
    hn::Store(sustainCurrent, d, s.sustainCurrent + first);
    hn::Store(value, d, s.gainValue + first);
    hn::Store(multiplier, d, s.multiplier + first);
    hn::Store(stage, DI(), s.gainStage + first);
    hn::Store(fadeCounter, DI(), s.fadeCounter + first);
  }

  // Every lane of `active` sustaining.
  bool allSustain(MF active) const
  {
    return hn::AllTrue(D(), hn::Or(hn::Not(active), isStage(stage, GainStage::sustain)));
  }

  // Every lane of `active` decaying past its start fade.
  bool allDecayFaded(MF active, int32_t fadeLength) const
  {
    const MF faded = hn::RebindMask(D(), hn::Not(hn::Lt(fadeCounter, hn::Set(DI(), fadeLength))));
    return hn::AllTrue(D(), hn::Or(hn::Not(active), hn::And(isStage(stage, GainStage::decay), faded)));
  }

  size_t first;
  const VF sustainTarget;
  const VF sustainStep;
  const VF oneMinusSustain;
  const VF releaseLevel;
  const VF threshold;
  VF sustainCurrent;
  VF value;
  VF multiplier;
  VI stage;
  VI fadeCounter;
  const bool settled;
  bool decayEnded = false;
};

// The stages a step may meet in the lanes it processes: any, or only
// sustain, or only a decay past its start fade. The narrower forms leave
// out the other stages' work and give the same samples.
enum class GainStages { any, sustain, decayFaded };

// GainEnvelope::process of the lanes of active: returns each lane's sample.
// Settled: g.settled, taken as known. The decay-only form tells in
// g.decayEnded whether a lane reached its sustain level.
template <GainStages S, bool All, bool Settled>
HWY_INLINE VF gainEnvelopeStep(D d, GainEnvelopeLanes& g, const VoiceLaneState& s, const VoiceBank::Constants& c,
                               MF active)
{
  const DI di;
  const VF one = hn::Set(d, 1.0f);
  const VF zero = hn::Zero(d);

  const VF sc = Settled ? g.sustainCurrent : advanceRamp(d, g.sustainCurrent, g.sustainTarget, g.sustainStep);
  g.sustainCurrent = pick<All>(active, sc, g.sustainCurrent);
  if (S == GainStages::sustain) return sc;

  const VI stage = g.stage;
  const VF value = g.value;
  const VF newValueAll = hn::Mul(g.multiplier, value);
  if (S == GainStages::decayFaded) {
    const VF out = hn::Add(hn::Mul(newValueAll, g.oneMinusSustain), sc);
    const MF ends = hn::AndNot(hn::Gt(out, hn::Add(sc, g.threshold)), active);
    g.value = pick<All>(active, newValueAll, value);
    g.decayEnded = !hn::AllFalse(d, ends);
    if (g.decayEnded) g.stage = hn::IfThenElse(hn::RebindMask(di, ends), hn::Set(di, code(GainStage::sustain)), stage);
    return out;
  }

  const MF isAttack = isStage(stage, GainStage::attack);
  const MF isDecay = isStage(stage, GainStage::decay);
  const MF isSustain = isStage(stage, GainStage::sustain);
  const MF isRelease = isStage(stage, GainStage::release);
  const MF isFadeOut = isStage(stage, GainStage::fadeOut);
  const VI counter = g.fadeCounter;

  const MF multiplies = hn::Or(hn::Or(isAttack, isDecay), hn::Or(isRelease, isFadeOut));
  VF newValue = hn::IfThenElse(multiplies, newValueAll, value);
  VI newStage = stage;
  VF newMultiplier = g.multiplier;

  // Attack: at 1 the decay starts, from 1.
  const MF attackEnds = hn::And(isAttack, hn::Ge(newValue, one));
  if (!hn::AllFalse(d, hn::And(active, attackEnds))) {
    newStage = hn::IfThenElse(hn::RebindMask(di, attackEnds), hn::Set(di, code(GainStage::decay)), newStage);
    newValue = hn::IfThenElse(attackEnds, one, newValue);
    alignas(32) float mult[laneCount];
    hn::Store(newMultiplier, d, mult);
    const uint32_t bits = maskBits(d, hn::And(active, attackEnds));
    for (size_t k = 0; k < hn::Lanes(d); ++k)
      if (bits & (1u << k)) {
        const size_t lane = g.first + k;
        mult[k] = std::pow(s.threshold[lane], 1.0f / (s.decayTime[lane] * c.sampleRate));
      }
    newMultiplier = hn::Load(d, mult);
  }

  // Decay toward the sustain level.
  const VF decayOut = hn::Add(hn::Mul(newValue, g.oneMinusSustain), sc);
  const MF decayEnds = hn::And(isDecay, hn::Not(hn::Gt(decayOut, hn::Add(sc, g.threshold))));
  newStage = hn::IfThenElse(hn::RebindMask(di, decayEnds), hn::Set(di, code(GainStage::sustain)), newStage);

  // Release: below the threshold the fade-out takes over.
  const VF releaseOut = hn::Mul(newValue, g.releaseLevel);
  const MF releaseEnds = hn::And(isRelease, hn::Not(hn::Gt(newValue, g.threshold)));
  newValue = hn::IfThenElse(releaseEnds, releaseOut, newValue);
  newStage = hn::IfThenElse(hn::RebindMask(di, releaseEnds), hn::Set(di, code(GainStage::fadeOut)), newStage);

  // Fade-out: count down, then finish.
  const VI fadeOutCounter = hn::Sub(counter, hn::Set(di, 1));
  const MF fadeOutRuns = hn::And(isFadeOut, hn::RebindMask(d, hn::Gt(fadeOutCounter, hn::Zero(di))));
  const MF fadeOutEnds = hn::AndNot(fadeOutRuns, isFadeOut);
  newStage = hn::IfThenElse(hn::RebindMask(di, fadeOutEnds), hn::Set(di, code(GainStage::finished)), newStage);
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
    out = hn::IfThenElse(faded, fade(d, c, newCounter, level), out);
  }
  out = hn::IfThenElseZero(hn::Or(hn::Or(isAttack, isDecay), hn::Or(isSustain, hn::Or(isRelease, fadeOutRuns))), out);

  g.value = pick<All>(active, newValue, value);
  g.multiplier = pick<All>(active, newMultiplier, g.multiplier);
  g.stage = pick<All>(active, newStage, stage);
  g.fadeCounter = pick<All>(active, newCounter, counter);
  return out;
}

// The gain envelopes of the chunk of lanes from firstLane on over the
// samples of a span chunk, in registers: out[j] gets each sample,
// activeBits[j] the lanes busy before it (the chunk's bits ored in); the
// lanes that finish turn free and leave busy. Each stretch of samples takes
// the narrowest step its lanes' stages allow: sustaining lanes stay so for
// the rest of the chunk, decaying ones until one reaches its sustain level.
template <bool All, bool Settled>
HWY_INLINE void gainEnvelopeStretch(D d, GainEnvelopeLanes& g, VoiceLaneState& s, const VoiceBank::Constants& c,
                                    size_t& j, size_t length, uint32_t& bits, MF& active, uint32_t& busy,
                                    float (*out)[laneCount], uint32_t* activeBits)
{
  const size_t n = hn::Lanes(d);
  const uint32_t chunkBits = bits << g.first;
  if (g.allSustain(active)) {
    for (; j < length; ++j) {
      activeBits[j] |= chunkBits;
      hn::Store(gainEnvelopeStep<GainStages::sustain, All, Settled>(d, g, s, c, active), d, out[j] + g.first);
    }
    return;
  }
  if (g.allDecayFaded(active, c.fadeLength)) {
    while (j < length) {
      activeBits[j] |= chunkBits;
      hn::Store(gainEnvelopeStep<GainStages::decayFaded, All, Settled>(d, g, s, c, active), d, out[j] + g.first);
      ++j;
      if (g.decayEnded) return;
    }
    return;
  }
  activeBits[j] |= chunkBits;
  hn::Store(gainEnvelopeStep<GainStages::any, All, Settled>(d, g, s, c, active), d, out[j] + g.first);
  ++j;
  const uint32_t endedBits = maskBits(d, hn::And(active, isStage(g.stage, GainStage::finished)));
  if (endedBits != 0) {
    for (size_t k = 0; k < n; ++k)
      if (endedBits & (1u << k)) s.state[g.first + k] = code(Voice::State::free);
    busy &= ~(endedBits << g.first);
    bits &= ~endedBits;
    active = maskOfBits(d, bits);
  }
}

HWY_INLINE void gainEnvelopeRun(VoiceLaneState& s, const VoiceBank::Constants& c, size_t firstLane, size_t length,
                                uint32_t& busy, float (*out)[laneCount], uint32_t* activeBits)
{
  const D d;
  const size_t n = hn::Lanes(d);
  const uint32_t full = (1u << n) - 1;
  uint32_t bits = (busy >> firstLane) & full;
  if (bits == 0) return;
  MF active = maskOfBits(d, bits);
  GainEnvelopeLanes g(d, s, firstLane, active);
  size_t j = 0;
  while (j < length && bits != 0) {
    if (bits == full && g.settled)
      gainEnvelopeStretch<true, true>(d, g, s, c, j, length, bits, active, busy, out, activeBits);
    else if (bits == full)
      gainEnvelopeStretch<true, false>(d, g, s, c, j, length, bits, active, busy, out, activeBits);
    else if (g.settled)
      gainEnvelopeStretch<false, true>(d, g, s, c, j, length, bits, active, busy, out, activeBits);
    else
      gainEnvelopeStretch<false, false>(d, g, s, c, j, length, bits, active, busy, out, activeBits);
  }
  g.store(d, s);
}

} // namespace HWY_NAMESPACE
} // namespace Synth
} // namespace Steinberg
HWY_AFTER_NAMESPACE();

#endif
