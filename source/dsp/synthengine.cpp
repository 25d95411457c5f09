#include "synthengine.h"

#include "scales.h"

#include <algorithm>
#include <cmath>

namespace Steinberg {
namespace Synth {

using Ondrel::Scales;

namespace {

float mapped(const Ondrel::LogScale<double>& scale, double normalized)
{
  return static_cast<float>(scale.map(normalized));
}

float mapped(const Ondrel::LinearScale<double>& scale, double normalized)
{
  return static_cast<float>(scale.map(normalized));
}

// Highest note frequency a voice is started with, Hz. Only pitches and
// tunings far outside the MIDI range reach it; it keeps every increment
// finite.
constexpr float maxNoteFrequency = 1.0e6f;

// Which smoother feeds which voice input. The master gain, the LFO frequency
// and the LFO/noise mix are used by the engine itself.
struct SmoothedInput {
  SynthEngine::Smoothed smoother;
  float VoiceInputs::*field;
};

constexpr SmoothedInput smoothedInputs[] = {
  {SynthEngine::smOsc1Gain, &VoiceInputs::osc1Gain},
  {SynthEngine::smOsc1Ratio, &VoiceInputs::osc1Ratio},
  {SynthEngine::smOsc1Sync, &VoiceInputs::osc1Sync},
  {SynthEngine::smOsc2Gain, &VoiceInputs::osc2Gain},
  {SynthEngine::smOsc2Ratio, &VoiceInputs::osc2Ratio},
  {SynthEngine::smOsc2Sync, &VoiceInputs::osc2Sync},
  {SynthEngine::smFmOsc1ToSync1, &VoiceInputs::fmOsc1ToSync1},
  {SynthEngine::smFmOsc1ToFreq2, &VoiceInputs::fmOsc1ToFreq2},
  {SynthEngine::smFmOsc2ToSync1, &VoiceInputs::fmOsc2ToSync1},
  {SynthEngine::smModEnvToFreq1, &VoiceInputs::modEnvToFreq1},
  {SynthEngine::smModEnvToSync1, &VoiceInputs::modEnvToSync1},
  {SynthEngine::smModEnvToFreq2, &VoiceInputs::modEnvToFreq2},
  {SynthEngine::smModEnvToSync2, &VoiceInputs::modEnvToSync2},
  {SynthEngine::smLfoToFreq1, &VoiceInputs::lfoToFreq1},
  {SynthEngine::smLfoToSync1, &VoiceInputs::lfoToSync1},
  {SynthEngine::smLfoToFreq2, &VoiceInputs::lfoToFreq2},
  {SynthEngine::smLfoToSync2, &VoiceInputs::lfoToSync2},
  {SynthEngine::smGainEnvCurve, &VoiceInputs::gainEnvCurve},
  {SynthEngine::smCutoff, &VoiceInputs::cutoff},
  {SynthEngine::smResonance, &VoiceInputs::resonance},
  {SynthEngine::smFeedback, &VoiceInputs::feedback},
  {SynthEngine::smSaturation, &VoiceInputs::saturation},
  {SynthEngine::smCutoffAmount, &VoiceInputs::cutoffAmount},
  {SynthEngine::smResonanceAmount, &VoiceInputs::resonanceAmount},
  {SynthEngine::smKeyToCutoff, &VoiceInputs::keyToCutoff},
  {SynthEngine::smKeyToFeedback, &VoiceInputs::keyToFeedback},
};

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
  std::array<std::unique_ptr<Voice>, voiceCount> newVoices;
  for (auto& slot : newVoices) slot = std::make_unique<Voice>(rate, ramp);
  // 5 ms plus one sample; 221 at 44100 Hz.
  const size_t length = static_cast<size_t>(1 - static_cast<int64_t>(newSampleRate * -0.005));
  transition.samples.resize(length, 0.0f);

  sampleRate = rate;
  rampLength = ramp;
  voices = std::move(newVoices);
  if (transition.readPos >= length || transition.endPos >= length) {
    // The buffer shrank under a tail that was still playing: drop the tail.
    transition.active = false;
    transition.readPos = 0;
    transition.endPos = 0;
    std::fill(transition.samples.begin(), transition.samples.end(), 0.0f);
  }

  lfo.resetPhase();
  settleSmoothers = true;
}

void SynthEngine::prepareBlock(double /*tempo*/)
{
  const ParameterBlock& p = parameters;
  auto target = [&](Smoothed which, float value) { smoothers[which].setTarget(value, rampLength); };

  target(smMasterGain, mapped(Scales::gain, p.gain));
  target(smOsc1Gain, mapped(Scales::oscGain, p.osc1Gain));
  target(smOsc1Ratio, pitchRatio(static_cast<float>(p.osc1Semi), static_cast<float>(p.osc1Cent)));
  target(smOsc1Sync, mapped(Scales::sync, p.osc1Sync));
  const float osc2Gain = mapped(Scales::oscGain, p.osc2Gain);
  target(smOsc2Gain, p.osc2Invert ? -osc2Gain : osc2Gain);
  target(smOsc2Ratio, pitchRatio(static_cast<float>(p.osc2Semi), static_cast<float>(p.osc2Cent)));
  target(smOsc2Sync, mapped(Scales::sync, p.osc2Sync));
  target(smFmOsc1ToSync1, mapped(Scales::fmToSync, p.fmOsc1ToSync1));
  target(smFmOsc1ToFreq2, mapped(Scales::fmToFreq, p.fmOsc1ToFreq2));
  target(smFmOsc2ToSync1, mapped(Scales::fmToSync, p.fmOsc2ToSync1));
  target(smModEnvToFreq1, mapped(Scales::modToFreq, p.modEnvToFreq1));
  target(smModEnvToSync1, mapped(Scales::modToSync, p.modEnvToSync1));
  target(smModEnvToFreq2, mapped(Scales::modToFreq, p.modEnvToFreq2));
  target(smModEnvToSync2, mapped(Scales::modToSync, p.modEnvToSync2));
  target(smLfoFrequency, mapped(Scales::lfoFrequency, p.lfoFrequency));
  target(smLfoNoiseMix, unscaled(p.modNoise));
  target(smLfoToFreq1, mapped(Scales::modToFreq, p.lfoToFreq1));
  target(smLfoToSync1, mapped(Scales::modToSync, p.lfoToSync1));
  target(smLfoToFreq2, mapped(Scales::modToFreq, p.lfoToFreq2));
  target(smLfoToSync2, mapped(Scales::modToSync, p.lfoToSync2));
  target(smGainEnvCurve, unscaled(p.gainEnvCurve));
  target(smCutoff, mapped(Scales::cutoff, p.cutoff));
  target(smResonance, mapped(Scales::resonance, p.resonance));
  target(smFeedback, mapped(Scales::feedback, p.feedback));
  target(smSaturation, mapped(Scales::saturation, p.saturation));
  target(smCutoffAmount, mapped(Scales::cutoffAmount, p.cutoffAmount));
  target(smResonanceAmount, unscaled(p.resonanceAmount));
  target(smKeyToCutoff, mapped(Scales::keyAmount, p.keyToCutoff));
  target(smKeyToFeedback, mapped(Scales::keyAmount, p.keyToFeedback));

  if (settleSmoothers) {
    for (auto& s : smoothers) s.settle();
    settleSmoothers = false;
  }
}

void SynthEngine::copyDiscreteInputs()
{
  inputs.osc1SyncType = parameters.osc1SyncType;
  inputs.osc1PTROrder = parameters.osc1PTROrder;
  inputs.osc2SyncType = parameters.osc2SyncType;
  inputs.osc2PTROrder = parameters.osc2PTROrder;
}

void SynthEngine::refreshGainEnvelopes()
{
  for (auto& v : voices)
    if (v->state != Voice::free) v->refreshGainEnvelope(parameters, rampLength);
}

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

  for (size_t i = block.position; i < end; ++i) {
    // The smoothers are independent of each other; only the LFO needs its
    // frequency and mix first.
    for (const auto& link : smoothedInputs) inputs.*(link.field) = smoothers[link.smoother].advance();
    lfo.advance(smoothers[smLfoFrequency].advance(), sampleRate);
    inputs.lfo = lfo.mixed(smoothers[smLfoNoiseMix].advance());

    float sum = 0.0f;
    for (auto& v : voices)
      if (v->state != Voice::free) sum += v->process(inputs);

    if (transition.active) {
      const size_t n = transition.samples.size();
      sum += transition.samples[transition.readPos];
      transition.samples[transition.readPos] = 0.0f;
      transition.readPos = (transition.readPos + 1) % n;
      if (transition.readPos == transition.endPos) transition.active = false;
    }

    const float out = smoothers[smMasterGain].advance() * sum;
    if (left) left[i] = out;
    if (right) right[i] = out;
  }
  block.position = end;
}

void SynthEngine::refreshInputsWithoutAdvancing()
{
  for (const auto& link : smoothedInputs) inputs.*(link.field) = smoothers[link.smoother].current;
  inputs.lfo = lfo.sine();
  copyDiscreteInputs();
}

size_t SynthEngine::chooseStealCandidate() const
{
  // The quietest voice that is not in its attack; slot 0 when all are.
  size_t candidate = 0;
  float quietest = 1.0f;
  for (size_t i = 0; i < voiceCount; ++i) {
    const Voice& v = *voices[i];
    if (v.gainEnvelope.stage() != GainEnvelope::attackStage && v.gain < quietest) {
      quietest = v.gain;
      candidate = i;
    }
  }
  return candidate;
}

void SynthEngine::renderStealTail(Voice& stolen)
{
  // The stolen voice's next 5 ms, faded out with a raised cosine, go into
  // the ring on top of whatever it still holds.
  refreshInputsWithoutAdvancing();

  const size_t n = transition.samples.size();
  const size_t r = transition.readPos;
  transition.active = true;
  transition.endPos = r;
  for (size_t l = 0; l < n; ++l) {
    if (stolen.state == Voice::free) {
      transition.endPos = (r + l) % n;
      break;
    }
    const float ratio = static_cast<float>(3.141592653589793 * static_cast<double>(l) / static_cast<double>(n));
    const float weight = (std::cos(ratio) + 1.0f) / 2.0f;
    transition.samples[(r + l) % n] += stolen.process(inputs) * weight;
  }
}

void SynthEngine::noteOn(int32_t noteId, int16_t pitch, float tuning, float velocity)
{
  if (!isSetUp()) return;

  size_t slot = voiceCount;
  for (size_t i = 0; i < voiceCount; ++i) {
    if (voices[i]->noteId == noteId || voices[i]->state == Voice::free) {
      slot = i;
      break;
    }
  }
  if (slot == voiceCount) {
    slot = chooseStealCandidate();
    renderStealTail(*voices[slot]);
  }

  if (!std::isfinite(tuning)) tuning = 0.0f;
  if (!(velocity >= 0.0f)) velocity = 0.0f;
  if (velocity > 1.0f) velocity = 1.0f;

  constexpr float inv127 = 1.0f / 127.0f;
  constexpr float inv12 = 1.0f / 12.0f;
  constexpr float inv1200 = 1.0f / 1200.0f;
  const float note01 = pitch * inv127;
  float frequency = 440.0f * std::pow(2.0f, (pitch - 69) * inv12 + tuning * inv1200);
  if (!(frequency <= maxNoteFrequency)) frequency = maxNoteFrequency;

  voices[slot]->noteOn(noteId, note01, frequency, velocity, parameters, rampLength);
}

void SynthEngine::noteOff(int32_t noteId, int16_t /*pitch*/)
{
  if (!isSetUp()) return;
  // A voice that has already ended stays silent: hosts repeat note-offs
  // after loops and stops.
  for (auto& v : voices) {
    if (v->noteId == noteId && v->state != Voice::free) {
      v->release();
      return;
    }
  }
}

} // namespace Synth
} // namespace Steinberg
