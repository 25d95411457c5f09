// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "../parameter/parameterblock.h"
#include "../parameter/parametertable.h"
#include "voiceinputs.h"

#include <array>
#include <cstddef>

namespace Steinberg {
namespace Synth {

// How prepareBlock turns the block into the target of one smoothed value.
enum class TargetRule : uint8_t {
  mapped,     // the field through its scale
  unscaled,   // the normalized field itself, limited to [0, 1]
  pitchRatio, // pitchRatio of the semitone field and the cent field
  signedGain, // the field through its scale, negated while the invert switch is on
};

// One of the engine's per-sample smoothed values: where its target comes
// from and which voice input it feeds.
struct SmoothedValue {
  TargetRule rule;
  double ParameterBlock::*field;
  ParameterScale scale {};
  double ParameterBlock::*cents = nullptr; // pitchRatio only
  bool ParameterBlock::*invert = nullptr;  // signedGain only
  // Null for the values the engine uses itself: the master gain, the LFO
  // frequency and the LFO/noise mix, volume, expression and pitch bend.
  float VoiceInputs::*input = nullptr;
};

namespace smoothedrows {

using Block = ParameterBlock;
using In = VoiceInputs;
using Ondrel::Scales;

constexpr SmoothedValue mapped(double Block::*field, ParameterScale scale, float In::*input = nullptr)
{
  return {TargetRule::mapped, field, scale, nullptr, nullptr, input};
}

constexpr SmoothedValue unscaled(double Block::*field, float In::*input = nullptr)
{
  return {TargetRule::unscaled, field, {}, nullptr, nullptr, input};
}

constexpr SmoothedValue ratio(double Block::*semitones, double Block::*cents, float In::*input)
{
  return {TargetRule::pitchRatio, semitones, {}, cents, nullptr, input};
}

constexpr SmoothedValue signedGain(double Block::*field, ParameterScale scale, bool Block::*invert, float In::*input)
{
  return {TargetRule::signedGain, field, scale, nullptr, invert, input};
}

inline constexpr std::array<SmoothedValue, 32> all {{
    mapped(&Block::gain, &Scales::gain),
    mapped(&Block::osc1Gain, &Scales::oscGain, &In::osc1Gain),
    ratio(&Block::osc1Semi, &Block::osc1Cent, &In::osc1Ratio),
    mapped(&Block::osc1Sync, &Scales::sync, &In::osc1Sync),
    signedGain(&Block::osc2Gain, &Scales::oscGain, &Block::osc2Invert, &In::osc2Gain),
    ratio(&Block::osc2Semi, &Block::osc2Cent, &In::osc2Ratio),
    mapped(&Block::osc2Sync, &Scales::sync, &In::osc2Sync),
    mapped(&Block::fmOsc1ToSync1, &Scales::fmToSync, &In::fmOsc1ToSync1),
    mapped(&Block::fmOsc1ToFreq2, &Scales::fmToFreq, &In::fmOsc1ToFreq2),
    mapped(&Block::fmOsc2ToSync1, &Scales::fmToSync, &In::fmOsc2ToSync1),
    mapped(&Block::modEnvToFreq1, &Scales::modToFreq, &In::modEnvToFreq1),
    mapped(&Block::modEnvToSync1, &Scales::modToSync, &In::modEnvToSync1),
    mapped(&Block::modEnvToFreq2, &Scales::modToFreq, &In::modEnvToFreq2),
    mapped(&Block::modEnvToSync2, &Scales::modToSync, &In::modEnvToSync2),
    mapped(&Block::lfoFrequency, &Scales::lfoFrequency),
    unscaled(&Block::modNoise),
    mapped(&Block::lfoToFreq1, &Scales::modToFreq, &In::lfoToFreq1),
    mapped(&Block::lfoToSync1, &Scales::modToSync, &In::lfoToSync1),
    mapped(&Block::lfoToFreq2, &Scales::modToFreq, &In::lfoToFreq2),
    mapped(&Block::lfoToSync2, &Scales::modToSync, &In::lfoToSync2),
    unscaled(&Block::gainEnvCurve, &In::gainEnvCurve),
    mapped(&Block::cutoff, &Scales::cutoff, &In::cutoff),
    mapped(&Block::resonance, &Scales::resonance, &In::resonance),
    mapped(&Block::feedback, &Scales::feedback, &In::feedback),
    mapped(&Block::saturation, &Scales::saturation, &In::saturation),
    mapped(&Block::cutoffAmount, &Scales::cutoffAmount, &In::cutoffAmount),
    unscaled(&Block::resonanceAmount, &In::resonanceAmount),
    mapped(&Block::keyToCutoff, &Scales::keyAmount, &In::keyToCutoff),
    mapped(&Block::keyToFeedback, &Scales::keyAmount, &In::keyToFeedback),
    // The MIDI controllers; the engine turns them into an output level and a
    // pitch factor.
    unscaled(&Block::volume),
    unscaled(&Block::expression),
    unscaled(&Block::pitchBend),
}};

constexpr bool wellFormed(const SmoothedValue& v)
{
  const bool scaled = v.rule == TargetRule::mapped || v.rule == TargetRule::signedGain;
  return v.field && scaled == !std::holds_alternative<std::monostate>(v.scale)
         && (v.rule == TargetRule::pitchRatio) == (v.cents != nullptr)
         && (v.rule == TargetRule::signedGain) == (v.invert != nullptr);
}

constexpr bool eachOnce()
{
  for (size_t i = 0; i < all.size(); ++i) {
    if (!wellFormed(all[i])) return false;
    for (size_t j = 0; j < i; ++j)
      if (all[i].field == all[j].field || (all[i].input && all[i].input == all[j].input)) return false;
  }
  return true;
}

static_assert(eachOnce(), "each row reads its own field through its own rule and feeds its own voice input");

} // namespace smoothedrows

inline constexpr const std::array<SmoothedValue, 32>& smoothedValues = smoothedrows::all;
constexpr size_t smoothedCount = smoothedValues.size();

// The number of the smoothed value whose target reads this block field
// first; smoothedCount when there is none.
constexpr size_t smoothedIndex(double ParameterBlock::*field)
{
  for (size_t i = 0; i < smoothedValues.size(); ++i)
    if (smoothedValues[i].field == field) return i;
  return smoothedCount;
}

} // namespace Synth
} // namespace Steinberg
