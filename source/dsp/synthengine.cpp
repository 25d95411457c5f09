// SPDX-License-Identifier: GPL-3.0-or-later
#include "synthengine.h"

#include "../parameter/parameterconversion.h"
#include "lanes/lanevoices.h"
#include "scalarvoices.h"
#include "../parameter/scales.h"

#include <algorithm>
#include <cmath>

namespace Steinberg {
namespace Synth {

using Ondrel::Scales;

namespace {

// Highest note frequency a voice is started with, Hz. Only pitches and
// tunings far outside the MIDI range reach it; it keeps every increment
// finite.
constexpr float maxNoteFrequency = 1.0e6f;

float mapped(const ParameterScale& scale, double normalized)
{
  return throughScale(
      scale, [&](const auto& s) { return static_cast<float>(s.map(normalized)); }, [] { return 0.0f; });
}

float targetOf(const SmoothedValue& value, const ParameterBlock& p)
{
  switch (value.rule) {
    case TargetRule::mapped: return mapped(value.scale, p.*value.field);
    case TargetRule::unscaled: return unscaled(p.*value.field);
    case TargetRule::pitchRatio:
      return pitchRatio(static_cast<float>(p.*value.field), static_cast<float>(p.*value.cents));
    case TargetRule::signedGain: {
      const float g = mapped(value.scale, p.*value.field);
      return p.*value.invert ? -g : g;
    }
  }
  return 0.0f;
}

// The values the engine uses itself rather than handing them to the voices.
constexpr size_t masterGain = smoothedIndex(&ParameterBlock::gain);
constexpr size_t lfoFrequency = smoothedIndex(&ParameterBlock::lfoFrequency);
constexpr size_t lfoNoiseMix = smoothedIndex(&ParameterBlock::modNoise);
constexpr size_t volume = smoothedIndex(&ParameterBlock::volume);
constexpr size_t expression = smoothedIndex(&ParameterBlock::expression);
constexpr size_t pitchBend = smoothedIndex(&ParameterBlock::pitchBend);

// A smoother whose advance leaves its value as it is: on its target (or not
// a number), as advanceRamp tests it.
bool onTarget(const LinearSmoother& s) { return !(s.current < s.target || s.current > s.target); }

constexpr size_t voiceInputsFed()
{
  size_t fed = 0;
  for (const SmoothedValue& v : smoothedValues) fed += v.input != nullptr;
  return fed;
}
// Every float input is a smoothed value but the LFO and the pitch bend
// factor; the four int32 inputs are copied from the block.
static_assert(fieldCount<VoiceInputs>() == voiceInputsFed() + 2 + 4, "each voice input has its source");

} // namespace

float pitchRatio(float semiNormalized, float centNormalized)
{
  const float semi = std::floor(static_cast<float>(Scales::semi.map(semiNormalized)));
  const float cent = static_cast<float>(Scales::cent.map(centNormalized));
  const float exponent = static_cast<float>((semi * 100.0 + cent) / 1200.0);
  return std::pow(2.0f, exponent);
}

void SynthEngine::setup(double newSampleRate)
{
  const float rate = static_cast<float>(newSampleRate);
  float ramp = rate * 0.04f;
  if (ramp < 1.0f) ramp = 1.0f;

  // Everything that can fail to allocate happens before the engine changes,
  // so a failed setup leaves the previous one intact.
  const float fmScale = Voice::fmScaleFor(newSampleRate);
  std::unique_ptr<VoiceSlots> newSlots;
  if (kind == VoiceEngine::lanes)
    newSlots = std::make_unique<LaneVoices>(rate, ramp, fmScale);
  else
    newSlots = std::make_unique<ScalarVoices>(rate, ramp, fmScale);
  // 5 ms plus one sample; 221 at 44100 Hz. Computed as 1 minus the
  // truncation of the negated product, which is the rounding the ring's
  // length has always had; keep the form.
  const size_t length = static_cast<size_t>(1 - static_cast<int64_t>(newSampleRate * -0.005));
  std::vector<float> weights(length);
  for (size_t l = 0; l < length; ++l) weights[l] = TransitionBuffer::weight(l, length);
  transition.samples.reserve(length);

  // Tails still to come go into the ring as they are before it changes.
  if (slots) slots->settleTails(transition);
  transition.samples.resize(length, 0.0f);
  transition.weights = std::move(weights);
  sampleRate = rate;
  rampLength = ramp;
  slots = std::move(newSlots);
  if (transition.readPos >= length || transition.endPos >= length) {
    // The buffer shrank under a tail that was still playing: drop the tail.
    transition.active = false;
    transition.readPos = 0;
    transition.endPos = 0;
    std::fill(transition.samples.begin(), transition.samples.end(), 0.0f);
  }

  // A one-pole high-pass at 5 Hz: hard sync and asymmetric shapers give the
  // sum a DC offset that takes headroom and thumps at note ends.
  dcPole = static_cast<float>(std::exp(-2.0 * 3.141592653589793 * 5.0 / newSampleRate));
  dcX = 0.0f;
  dcY = 0.0f;

  lfo.resetPhase();
  settleSmoothers = true;
  sustained.fill(false);
  startedHere.fill(false);
  renderedSinceSetup = false;
}

namespace {

constexpr bool isControllerSmoother(size_t k) { return k == volume || k == expression || k == pitchBend; }

} // namespace

void SynthEngine::prepareBlock(double /*tempo*/)
{
  for (size_t i = 0; i < smoothedCount; ++i)
    if (!isControllerSmoother(i)) smoothers[i].setTarget(targetOf(smoothedValues[i], parameters), rampLength);
  followControllers();

  if (settleSmoothers) {
    for (auto& s : smoothers) s.settle();
    settleSmoothers = false;
  }
}

void SynthEngine::playController(ParameterID id, double normalized)
{
  if (!isPlayedController(idNumber(id))) return;
  storeNormalized(parameters, id, normalized);
  followControllers();
}

void SynthEngine::followControllers()
{
  // A ramp planned once runs its course over as many blocks as it takes, so
  // a stream of controller values glides alike at every buffer size.
  for (size_t k : {volume, expression, pitchBend}) {
    const float target = targetOf(smoothedValues[k], parameters);
    if (!(smoothers[k].target == target)) smoothers[k].setTarget(target, rampLength);
    // Until the first sample after an activation, values are taken at once:
    // a song that starts with its volume plays at that volume from its
    // first note.
    if (!renderedSinceSetup) smoothers[k].settle();
  }

  const bool down = parameters.sustainPedal != 0;
  if (pedalDown && !down && isSetUp()) {
    for (size_t slot = 0; slot < voiceCount; ++slot) {
      if (!sustained[slot]) continue;
      sustained[slot] = false;
      slots->release(slot);
    }
  }
  pedalDown = down;
}

void SynthEngine::copyDiscreteInputs()
{
  inputs.osc1SyncType = parameters.osc1SyncType;
  inputs.osc1PTROrder = parameters.osc1PTROrder;
  inputs.osc2SyncType = parameters.osc2SyncType;
  inputs.osc2PTROrder = parameters.osc2PTROrder;
}

void SynthEngine::refreshGainEnvelopes() { slots->refreshGainEnvelopes(parameters, rampLength); }

void SynthEngine::startBlock(size_t length, float* left, float* right)
{
  block = BlockCursor {left, right, length, 0, false};
}

void SynthEngine::renderTo(int64_t sampleOffset)
{
  if (block.length == 0) return;
  const int64_t last = static_cast<int64_t>(block.length - 1);
  const int64_t limited = std::min(sampleOffset, last);
  if (limited > static_cast<int64_t>(block.position)) renderSamples(static_cast<size_t>(limited));
}

void SynthEngine::finishBlock()
{
  renderSamples(block.length);
  block = BlockCursor {};
}

void SynthEngine::renderSamples(size_t end)
{
  float* const left = block.left;
  float* const right = block.right;
  if (!isSetUp()) {
    for (size_t i = block.position; i < end; ++i) {
      if (left) left[i] = 0.0f;
      if (right) right[i] = 0.0f;
    }
    block.position = end;
    return;
  }

  if (!block.refreshed && block.position < end) {
    refreshGainEnvelopes();
    copyDiscreteInputs();
    block.refreshed = true;
  }

  if (block.position < end) {
    startedHere.fill(false);
    renderedSinceSetup = true;
  }
  for (size_t i = block.position; i < end;) {
    const size_t span = std::min(end - i, VoiceSlots::maxSpan);
    renderSpan(span, left ? left + i : nullptr, right ? right + i : nullptr);
    i += span;
  }
  block.position = end;
}

void SynthEngine::renderSpan(size_t span, float* left, float* right)
{
  // The smoothers are independent of each other and of the voices; only the
  // LFO needs its frequency and mix first. A smoother on its target stays
  // there for the rest of the block (its step leaves it alone), so its value
  // is put into the inputs once; the others advance sample by sample.
  size_t moving[smoothedCount];
  size_t movingCount = 0;
  for (size_t k = 0; k < smoothedCount; ++k) {
    float VoiceInputs::*input = smoothedValues[k].input;
    if (!input) continue;
    if (onTarget(smoothers[k]))
      inputs.*input = smoothers[k].current;
    else
      moving[movingCount++] = k;
  }
  // The LFO's value reaches a voice only through the LFO depths, and through
  // the modulation-envelope depths of the fixed sync frequencies ((d 0.5 lfo
  // + d + 1.5)); with all of them at 0 it multiplies zeros only, and 0 in its
  // place gives the same samples, so its sine is left for when it is asked
  // for. With that, settled smoothers and a settled bend, every sample of
  // the span has the same inputs: the voices read one set.
  const bool lfoReaches = movingCount > 0 || inputs.lfoToFreq1 != 0.0f || inputs.lfoToSync1 != 0.0f
                          || inputs.lfoToFreq2 != 0.0f || inputs.lfoToSync2 != 0.0f || inputs.modEnvToFreq1 != 0.0f
                          || inputs.modEnvToSync1 != 0.0f || inputs.modEnvToFreq2 != 0.0f
                          || inputs.modEnvToSync2 != 0.0f;
  const bool bendSettled = onTarget(smoothers[pitchBend]);
  const bool sameInputs = !lfoReaches && bendSettled;
  if (bendSettled) inputs.pitchBend = Scales::pitchBend.factor(smoothers[pitchBend].current);
  if (!lfoReaches) inputs.lfo = 0.0f;

  // The engine's own settled values too are read once.
  const bool lfoSettled = onTarget(smoothers[lfoFrequency]) && onTarget(smoothers[lfoNoiseMix]);
  const bool levelsSettled =
      onTarget(smoothers[volume]) && onTarget(smoothers[expression]) && onTarget(smoothers[masterGain]);
  const float v0 = smoothers[volume].current;
  const float x0 = smoothers[expression].current;
  const float settledLevel = (v0 * v0) * (x0 * x0);
  for (size_t j = 0; j < span; ++j) {
    const float frequency = lfoSettled ? smoothers[lfoFrequency].current : smoothers[lfoFrequency].advance();
    const float noiseMix = lfoSettled ? smoothers[lfoNoiseMix].current : smoothers[lfoNoiseMix].advance();
    lfo.advance(frequency, sampleRate, lfoReaches);
    if (!sameInputs) {
      VoiceInputs& in = spanInputs[j];
      in = inputs;
      for (size_t m = 0; m < movingCount; ++m) {
        const size_t k = moving[m];
        in.*smoothedValues[k].input = smoothers[k].advance();
      }
      if (lfoReaches) in.lfo = lfo.mixed(noiseMix);
      if (!bendSettled) in.pitchBend = Scales::pitchBend.factor(smoothers[pitchBend].advance());
    }
    // Volume and expression multiply as squares; both at 1 leave the output
    // exactly as it is.
    if (levelsSettled) {
      spanLevels[j] = settledLevel;
      spanGains[j] = smoothers[masterGain].current;
    } else {
      const float v = smoothers[volume].advance();
      const float x = smoothers[expression].advance();
      spanLevels[j] = (v * v) * (x * x);
      spanGains[j] = smoothers[masterGain].advance();
    }
  }
  if (sameInputs) {
    spanInputs[0] = inputs;
    slots->sum(spanInputs.data(), 0, span, spanSums.data());
  } else {
    inputs = spanInputs[span - 1];
    slots->sum(spanInputs.data(), 1, span, spanSums.data());
  }
  if (transition.active) slots->playTransition(transition, span, spanSums.data());

  for (size_t j = 0; j < span; ++j) {
    const float sum = spanSums[j];
    const float y = (sum - dcX) + dcPole * dcY;
    dcX = sum;
    dcY = y;
    const float out = (spanGains[j] * y) * spanLevels[j];
    if (left) left[j] = out;
    if (right) right[j] = out;
  }
}

void SynthEngine::refreshInputsWithoutAdvancing()
{
  for (size_t k = 0; k < smoothedCount; ++k)
    if (float VoiceInputs::*input = smoothedValues[k].input) inputs.*input = smoothers[k].current;
  inputs.lfo = lfo.sine();
  inputs.pitchBend = Scales::pitchBend.factor(smoothers[pitchBend].current);
  copyDiscreteInputs();
}

size_t SynthEngine::chooseStealCandidate() const
{
  // The quietest voice that is not in its attack; slot 0 when all are.
  return slots->stealCandidate();
}

void SynthEngine::renderStealTail(size_t slot)
{
  // The stolen voice's next 5 ms, faded out with a raised cosine, are mixed
  // into the ring on top of whatever it still holds.
  refreshInputsWithoutAdvancing();
  slots->steal(slot, inputs, transition);
}

void SynthEngine::noteOn(int32_t noteId, int16_t pitch, float tuning, float velocity)
{
  if (!isSetUp()) return;

  // The first slot that carries the id or is free.
  size_t slot = slots->slotFor(noteId);
  if (slot == voiceCount) {
    slot = chooseStealCandidate();
    // A voice whose note began at this very sample has nothing to fade out;
    // tails of notes that never sounded would only pile up in the ring.
    if (!startedHere[slot]) renderStealTail(slot);
    // The tail carries the old note out; the new one starts from silence.
    slots->restartFade(slot);
  }
  const bool wasFree = slots->view(slot).state == Voice::State::free;

  if (!std::isfinite(tuning)) tuning = 0.0f;
  if (!(velocity >= 0.0f)) velocity = 0.0f;
  if (velocity > 1.0f) velocity = 1.0f;

  constexpr float inv127 = 1.0f / 127.0f;
  constexpr float inv12 = 1.0f / 12.0f;
  constexpr float inv1200 = 1.0f / 1200.0f;
  const float note01 = pitch * inv127;
  float frequency = 440.0f * std::pow(2.0f, (pitch - 69) * inv12 + tuning * inv1200);
  if (!(frequency <= maxNoteFrequency)) frequency = maxNoteFrequency;

  sustained[slot] = false;
  startedHere[slot] = true;
  slots->noteOn(slot, noteId, note01, frequency, velocity, parameters, rampLength);
  // Nothing sounded before this note to glide from.
  if (wasFree) slots->settleSustain(slot);
}

void SynthEngine::noteOff(int32_t noteId, int16_t /*pitch*/)
{
  if (!isSetUp()) return;
  // The first voice of the id that still waits for its note-off. A key
  // struck again while its last note sounds has two such voices, which end
  // one note-off each. Voices that have ended, are releasing or are held by
  // the pedal are left as they are: hosts repeat note-offs after loops and
  // stops.
  for (size_t slot = 0; slot < voiceCount; ++slot) {
    const VoiceView v = slots->view(slot);
    if (v.noteId != noteId || v.state != Voice::State::held || sustained[slot]) continue;
    if (pedalDown)
      sustained[slot] = true;
    else
      slots->release(slot);
    return;
  }
}

} // namespace Synth
} // namespace Steinberg
