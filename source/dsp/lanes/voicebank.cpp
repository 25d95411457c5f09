// SPDX-License-Identifier: GPL-3.0-or-later
// The bank's note-time operations, one lane at a time. Each mirrors the
// scalar Voice operation of the same name expression by expression, so that a
// lane starts every note in the state a Voice would have.

#include "voicebank.h"

#include "../biquad.h"
#include "../../parameter/limiting.h"
#include "../../parameter/scales.h"
#include "../voice.h"
#include "../voicefilter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Steinberg {
namespace Synth {

// Passing the scale Voice::fmScaleFor gives for this rate keeps the FM depth that of a scalar
// Voice.
VoiceBank::VoiceBank(float rate, float rampLength) : VoiceBank(rate, rampLength, Voice::fmScaleFor(rate)) {}

// Works in three steps: clear the state, fill the constants shared by the lanes, then give each
// lane its nonzero defaults. Within a lane, gainStage and sustainCurrent must be set before
// setGainEnvelope, which reads both.
VoiceBank::VoiceBank(float rate, float rampLength, float fmScale) : sampleRate(rate)
{
  // Fields not assigned below rely on this zero, among them the phases, the filter memories and
  // the fade counter. The curve memo is already valid this way, because tanh(0) is 0.
  std::memset(&s, 0, sizeof s);
  constants.sampleRate = rate;
  constants.fmScale = fmScale;
  constants.maxCutoff = VoiceFilter::highestCutoff(rate);
  constants.tanhInLanes = tanhInLanesMatchesLibrary();
  constants.sinhInLanes = sinhInLanesMatchesLibrary();
  constants.sinForm = laneSinForm();
  constants.sinCosForm = laneSinCosForm();
  constants.exp2InLanes = laneExp2MatchesLibrary();
  constants.fadeLength = static_cast<int32_t>(rate * Voice::fadeTime);
  // The counter stops at fadeLength, so entries past the end of a short fade repeat its last
  // value. With a fadeLength of 480, entry 240 has angle pi/2 and holds about 0.5, and entries
  // from 480 on hold 1.
  for (int32_t k = 0; k < Constants::fadeTableSize + 8; ++k) {
    const int32_t counter = std::min(k, std::max(constants.fadeLength, 0));
    // The same expression as the gain envelope's fade, without the level.
    const float ratio = static_cast<float>(counter) / static_cast<float>(constants.fadeLength);
    // The double constant makes this product a double that is rounded to float once; float
    // arithmetic could give other bits than the envelope's own formula.
    const float angle = static_cast<float>(3.141592653589793 * ratio);
    constants.fadeTable[k] = (1.0f - std::cos(angle)) * 0.5f;
  }

  const Biquad defaultStage(rate);
  NoteSettings defaults;
  gainSettings(defaults, rate, Voice::initialGainEnvelopeSettings(rampLength));
  const double modRate = rate;
  for (size_t i = 0; i < lanes; ++i) {
    // The cleared value 0 is not the free state, so without this busyLanes would report every new
    // lane as busy.
    s.state[i] = code(Voice::State::free);
    s.noteId[i] = -1;
    for (int o = 0; o < 2; ++o) s.height[o][i] = 1.0f;

    s.shaper[i] = code(ShaperType::shaperA);
    // Only the type, cutoff and q are taken from the default stage. coefficientsValid stays 0,
    // which marks the zeroed coefficients as not usable yet.
    s.stageType[i] = code(defaultStage.type);
    s.cutoff[i] = defaultStage.cutoff;
    s.q[i] = defaultStage.q;
    s.cutoffFactor[i] = 1.0f; // 2^0: the memos hold a value and its function's result

    // GainEnvelope's own defaults, then the Voice constructor's set().
    s.gainStage[i] = code(GainEnvelope::Stage::attack);
    s.gainOneMinusSustain[i] = 1.0f;
    s.releaseLevel[i] = 1.0f;
    s.gainValue[i] = 1e-5f;
    s.threshold[i] = 1e-5f;
    s.sustainCurrent[i] = 1.0f;
    s.sustainTarget[i] = 1.0f;
    setGainEnvelope(i, defaults, rampLength);

    s.filterEnvStage[i] = code(FilterEnvelope::Stage::attack);
    s.filterEnvSustain[i] = 0.2f;
    // These steps follow the 1 / (time * rate) form of noteSettings: 5 / rate is an attack of 0.2
    // s, 2 / rate a decay of 0.5 s and 1 / rate a release of 1 s.
    s.attackStep[i] = 5.0f / rate;
    s.decayStep[i] = 2.0f / rate;
    s.filterEnvOneMinusSustain[i] = 0.8f;
    s.releaseStep[i] = 1.0f / rate;

    // ModEnvelope constructor, then reset(0.0, 1.0).
    const double attack = 0.0, curve = 1.0;
    s.power[i] = attack * curve;
    // With a power of 0 both factors are 1, since pow(0, 0) is 1, so the normalizer starts at 1.
    s.normalizer[i] = std::pow(s.power[i] / curve, s.power[i]) * std::exp(-s.power[i]);
    s.timeStep[i] = 1.0 / modRate;
    s.decayMultiplier[i] = std::exp(-(1.0 / modRate) * curve);
    s.time[i] = 0.0;
    s.decayFactor[i] = 1.0;
  }
}

// Turns times into per-sample multipliers. A level that must change by a ratio r over n samples is
// multiplied by r^(1/n) at each of them.
void VoiceBank::gainSettings(NoteSettings& g, float rate, const GainEnvelopeSettings& gain)
{
  // GainEnvelope::set, the parts that do not depend on the lane.
  const float attackTime = gain.attack;
  const float decay = gain.decay;
  g.threshold = gain.threshold;
  g.decayTime = std::max(4.0f / rate, decay);
  g.sustainLevel = clampLevel(gain.sustain);

  const int32_t fadeLength = static_cast<int32_t>(rate * gain.fadeTime);
  const float releaseSamples = rate * gain.release;
  // The fade takes up the end of the release, so the fall from 1 to the threshold gets only the
  // samples before it: 24000 release samples and a fade of 480 leave 23520. A release no longer
  // than the fade would make the divisor zero or negative, so it drops to the threshold in a
  // single sample instead.
  if (releaseSamples > fadeLength)
    g.releaseMultiplier = std::pow(g.threshold, 1.0f / (releaseSamples - fadeLength));
  else
    g.releaseMultiplier = g.threshold;
  // Grows from the threshold to 1 in the attack time, with a minimum of four samples. For a
  // threshold of 1e-5 and four samples the multiplier is 100000^(1/4), about 17.8.
  g.attackMultiplier = std::pow(1.0f / g.threshold, 1.0f / (rate * std::max(4.0f / rate, attackTime)));
  g.decayMultiplier = std::pow(g.threshold, 1.0f / (rate * decay));
}

// Shared by the constructor, noteOn and refreshGainEnvelope. It changes neither the stage nor the
// current gain value, so a sounding note carries on from where it is with new rates.
void VoiceBank::setGainEnvelope(size_t i, const NoteSettings& g, float rampLength)
{
  // GainEnvelope::set.
  s.threshold[i] = g.threshold;
  s.decayTime[i] = g.decayTime;

  const float level = g.sustainLevel;
  s.sustainTarget[i] = level;
  // The ramp starts at the level reached so far, not at the old target, so a refresh in mid-ramp
  // causes no jump. From 1.0 to 0.4 over 100 samples the step is -0.006. rampLength must not be 0.
  s.sustainStep[i] = (level - s.sustainCurrent[i]) / rampLength;
  s.gainOneMinusSustain[i] = 1.0f - level;
  s.releaseMultiplier[i] = g.releaseMultiplier;

  // Only the running stage's multiplier is replaced, so gainStage must be right before the call.
  // Other stages keep the multiplier they have.
  switch (s.gainStage[i]) {
    case code(GainEnvelope::Stage::attack): s.multiplier[i] = g.attackMultiplier; break;
    case code(GainEnvelope::Stage::decay): s.multiplier[i] = g.decayMultiplier; break;
    case code(GainEnvelope::Stage::release): s.multiplier[i] = s.releaseMultiplier[i]; break;
    default: break;
  }
}

// Reads no lane, so one result can serve every note-on and refresh that has the same parameters
// and sample rate.
VoiceBank::NoteSettings VoiceBank::noteSettings(const ParameterBlock& p, float rate)
{
  using Ondrel::Scales;
  NoteSettings settings;
  gainSettings(settings, rate, Voice::gainEnvelopeSettings(p, 0.0f));

  // FilterEnvelope::noteOn.
  const float attackTime = static_cast<float>(Scales::envelopeA.map(p.filterEnvAttack));
  const float decayTime = static_cast<float>(Scales::envelopeD.map(p.filterEnvDecay));
  const float sustainLevel = static_cast<float>(Scales::envelopeS.map(p.filterEnvSustain));
  const float releaseTime = static_cast<float>(Scales::envelopeR.map(p.filterEnvRelease));
  settings.filterSustain = clampLevel(sustainLevel);
  settings.attackStep = 1.0f / (attackTime * rate);
  settings.decayStep = 1.0f / (decayTime * rate);
  settings.releaseStep = 1.0f / (releaseTime * rate);

  // ModEnvelope::reset.
  const double attack = Scales::modEnvAttack.map(p.modEnvAttack);
  const double curve = Scales::modEnvCurve.map(p.modEnvCurve);
  const double modRate = rate;
  settings.power = attack * curve;
  settings.peakTime = attack;
  // This is the peak of t^power * exp(-curve * t), which lies at t = power / curve, the attack
  // time. An attack of 0.5 s and a curve of 4 give a power of 2 and a peak of 0.25 * exp(-2),
  // about 0.034.
  settings.normalizer = std::pow(settings.power / curve, settings.power) * std::exp(-settings.power);
  settings.timeStep = 1.0 / modRate;
  settings.modDecayMultiplier = std::exp(-(1.0 / modRate) * curve);
  return settings;
}

void VoiceBank::refreshGainEnvelope(size_t lane, const NoteSettings& settings, float rampLength)
{
  setGainEnvelope(lane, settings, rampLength);
}

// The settings must come from the same parameters and this bank's sample rate. What is not
// assigned here carries over from the lane's previous note, such as the fade counter, the current
// sustain level and the filter envelope's value; the oscillator phases do too unless their phase
// lock is on.
void VoiceBank::noteOn(size_t i, int32_t id, float newNote01, float newFrequency, float newVelocity,
                       const ParameterBlock& p, const NoteSettings& settings, float rampLength)
{
  s.note01[i] = newNote01;
  s.frequency[i] = newFrequency;
  s.velocity[i] = newVelocity;
  s.state[i] = code(Voice::State::held);
  s.noteId[i] = id;

  // SyncSawOscillator::lockPhase.
  if (p.osc1PhaseLock) {
    const float phase = unscaled(p.osc1Phase);
    // Keeps the fractional part, also for negative input: 1.25 becomes 0.25 and -0.25 becomes
    // 0.75.
    s.phase[0][i] = phase - std::floor(phase);
  }
  if (p.osc2PhaseLock) {
    const float phase = unscaled(p.osc2Phase);
    s.phase[1][i] = phase - std::floor(phase);
  }

  // With dirtyBuffer set, the new note starts from the FM feedback and filter memories the last
  // one left behind.
  const bool clean = !p.dirtyBuffer;
  if (clean) {
    s.oscLast[0][i] = 0.0f;
    s.oscLast[1][i] = 0.0f;
  }

  // VoiceFilter::noteOn.
  if (clean) {
    for (int k = 0; k < 4; ++k) s.x1[k][i] = s.x2[k][i] = s.y1[k][i] = s.y2[k][i] = 0.0f;
    s.lastOutput[i] = 0.0f;
  }
  const int32_t type = p.filterType;
  // The range test relies on the order of the enumeration. A type outside it runs as a low-pass,
  // while bypass is kept separately in filterBypass.
  s.stageType[i] =
      (type >= code(FilterType::highPass) && type <= code(FilterType::notch)) ? type : code(FilterType::lowPass);
  // The filter type may have changed, so the old coefficients cannot be reused even if cutoff and
  // q stay the same.
  s.coefficientsValid[i] = 0;
  const int32_t shaperIndex = p.filterShaper;
  s.shaper[i] = (shaperIndex >= code(ShaperType::tanh) && shaperIndex <= code(ShaperType::shaperB))
                    ? shaperIndex
                    : code(ShaperType::hardClip);
  s.filterBypass[i] = p.filterType == code(FilterType::bypass) ? 1 : 0;

  // GainEnvelope::start, then the block's gain envelope parameters.
  s.gainStage[i] = code(GainEnvelope::Stage::attack);
  // The attack grows by multiplication, so it has to start above zero.
  s.gainValue[i] = 1e-5f;
  // Must follow the change to the attack stage: a reused lane may still be in release and would
  // otherwise get the release multiplier.
  setGainEnvelope(i, settings, rampLength);

  // FilterEnvelope::noteOn.
  s.filterEnvStage[i] = code(FilterEnvelope::Stage::attack);
  s.filterEnvSustain[i] = settings.filterSustain;
  s.filterEnvOneMinusSustain[i] = 1.0f - settings.filterSustain;
  s.attackStep[i] = settings.attackStep;
  s.decayStep[i] = settings.decayStep;
  s.releaseStep[i] = settings.releaseStep;

  // ModEnvelope::reset.
  s.power[i] = settings.power;
  s.normalizer[i] = settings.normalizer;
  s.timeStep[i] = settings.timeStep;
  s.decayMultiplier[i] = settings.modDecayMultiplier;
  s.time[i] = 0.0;
  s.decayFactor[i] = 1.0;
  s.peakTime[i] = settings.peakTime;
  // A skipped value leaves 0 here, so a new note starts at 1 to count as still mattering.
  s.modValueLast[i] = 1.0f;
}

// The lane stays busy after this call, since released is not the free state.
void VoiceBank::release(size_t i)
{
  s.state[i] = code(Voice::State::released);

  // GainEnvelope::release.
  float level = s.sustainCurrent[i];
  // In the decay, gainValue is only the part above the sustain level and has to be scaled: 0.5
  // with a sustain of 0.4 gives 0.5 * 0.6 + 0.4 = 0.7. This must be read before gainValue is
  // overwritten below.
  if (s.gainStage[i] == code(GainEnvelope::Stage::decay))
    level = s.gainValue[i] * s.gainOneMinusSustain[i] + s.sustainCurrent[i];
  s.multiplier[i] = s.releaseMultiplier[i];
  s.releaseLevel[i] = level;
  // The release multiplier is derived for a fall that starts at 1, so the actual starting level is
  // kept apart in releaseLevel.
  s.gainValue[i] = 1.0f;
  s.gainStage[i] = code(GainEnvelope::Stage::release);

  // FilterEnvelope::release.
  s.filterEnvReleaseLevel[i] = s.filterEnvValue[i];
  s.filterEnvStage[i] = code(FilterEnvelope::Stage::release);
}

// Lane i is bit i, so busy lanes 0 and 2 give 5.
uint32_t VoiceBank::busyLanes() const
{
  uint32_t mask = 0;
  for (size_t i = 0; i < lanes; ++i)
    if (s.state[i] != freeState) mask |= 1u << i;
  return mask;
}

namespace {

template <typename T, size_t N> void copyIndex(const T (&from)[N], size_t i, T (&to)[N], size_t j) { to[j] = from[i]; }

// Two-dimensional fields need this overload: the one above would take a whole row as T, and arrays
// cannot be assigned.
template <typename T, size_t M, size_t N> void copyIndex(const T (&from)[M][N], size_t i, T (&to)[M][N], size_t j)
{
  for (size_t k = 0; k < M; ++k) to[k][j] = from[k][i];
}

} // namespace

// A field added to VoiceLaneState must be added here too, or the copied voice goes on with the
// target lane's old value. Constants and scratch stay with their bank; the steps, multipliers and
// coefficients depend on the sample rate, hence the need for equal rates. Neither index is
// checked.
void VoiceBank::copyLane(size_t i, VoiceBank& to, size_t j) const
{
  VoiceLaneState& d = to.s;
  auto copy = [&](const auto& from, auto& into) { copyIndex(from, i, into, j); };
  copy(s.state, d.state);
  copy(s.noteId, d.noteId);
  copy(s.note01, d.note01);
  copy(s.velocity, d.velocity);
  copy(s.gain, d.gain);
  copy(s.frequency, d.frequency);
  copy(s.filterBypass, d.filterBypass);
  copy(s.phase, d.phase);
  copy(s.height, d.height);
  copy(s.masterPhase, d.masterPhase);
  copy(s.output, d.output);
  copy(s.oscLast, d.oscLast);
  copy(s.shaper, d.shaper);
  copy(s.stageType, d.stageType);
  // The flag travels with the cutoff, q and coefficients it vouches for.
  copy(s.coefficientsValid, d.coefficientsValid);
  copy(s.lastOutput, d.lastOutput);
  copy(s.cutoff, d.cutoff);
  copy(s.q, d.q);
  copy(s.b0, d.b0);
  copy(s.b1, d.b1);
  copy(s.b2, d.b2);
  copy(s.a1, d.a1);
  copy(s.a2, d.a2);
  copy(s.x1, d.x1);
  copy(s.x2, d.x2);
  copy(s.y1, d.y1);
  copy(s.y2, d.y2);
  copy(s.gainStage, d.gainStage);
  copy(s.fadeCounter, d.fadeCounter);
  copy(s.decayTime, d.decayTime);
  copy(s.gainOneMinusSustain, d.gainOneMinusSustain);
  copy(s.releaseMultiplier, d.releaseMultiplier);
  copy(s.releaseLevel, d.releaseLevel);
  copy(s.multiplier, d.multiplier);
  copy(s.gainValue, d.gainValue);
  copy(s.threshold, d.threshold);
  copy(s.sustainCurrent, d.sustainCurrent);
  copy(s.sustainTarget, d.sustainTarget);
  copy(s.sustainStep, d.sustainStep);
  copy(s.filterEnvStage, d.filterEnvStage);
  copy(s.filterEnvValue, d.filterEnvValue);
  copy(s.filterEnvSustain, d.filterEnvSustain);
  copy(s.attackStep, d.attackStep);
  copy(s.decayStep, d.decayStep);
  copy(s.filterEnvOneMinusSustain, d.filterEnvOneMinusSustain);
  copy(s.releaseStep, d.releaseStep);
  copy(s.filterEnvReleaseLevel, d.filterEnvReleaseLevel);
  copy(s.decayFactor, d.decayFactor);
  copy(s.normalizer, d.normalizer);
  copy(s.decayMultiplier, d.decayMultiplier);
  copy(s.timeStep, d.timeStep);
  copy(s.power, d.power);
  copy(s.time, d.time);
  copy(s.peakTime, d.peakTime);
  copy(s.modValueLast, d.modValueLast);
  // Argument and result must be copied as a pair. An argument without its result would match by
  // its bits and return the factor of another cutoff; the tanh memo below follows the same rule.
  copy(s.cutoffOctaves, d.cutoffOctaves);
  copy(s.cutoffFactor, d.cutoffFactor);
  copy(s.curveArgument, d.curveArgument);
  copy(s.curveTanh, d.curveTanh);
}

} // namespace Synth
} // namespace Steinberg
