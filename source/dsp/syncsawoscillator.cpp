// SPDX-License-Identifier: GPL-3.0-or-later
#include "syncsawoscillator.h"

#include "../parameter/limiting.h"
#include "ptrcoefficients.h"

#include <cmath>

namespace Steinberg {
namespace Synth {

namespace {

// The piece of the transition region that n lies on: 0 below 1 (negative n
// included), else the whole part of n (n < order - 1 here).
int32_t transitionPiece(float n) { return n >= 1.0f ? static_cast<int32_t>(n) : 0; }

// Orders up to 7: powers of n built by repeated multiplication and each term
// added in turn, lowest power first.
float transitionPolynomial(int32_t order, float n)
{
  const float* c = ptrCoefficients[order - 1][transitionPiece(n)];
  float sum = c[0];
  float power = 1.0f;
  for (int32_t m = 1; m <= order; ++m) {
    power *= n;
    sum += c[m] * power;
  }
  return sum;
}

// Orders 8 to 10: in powers of the time since the piece began, in nested
// form, which keeps every piece as accurate as the first.
float localTransitionPolynomial(int32_t order, float n)
{
  const int32_t piece = transitionPiece(n);
  const float* d = ptrLocalCoefficients[order - ptrLocalFirstOrder][piece];
  const float u = n - static_cast<float>(piece);
  float h = d[order];
  for (int32_t i = order - 1; i >= 0; --i) h = h * u + d[i];
  return h;
}

} // namespace

void SyncSawOscillator::setFrequency(const OscillatorControl& c)
{
  order = c.ptrOrder;

  const float e = c.modEnvelope;
  const float fNote = e * c.modEnvToFreq * e + c.lfoToFreq * c.lfo + 1.0f;
  const float fSync = e * c.modEnvToSync * e + c.lfoToSync * c.lfo + 1.0f;
  const float f = c.noteFrequency;
  const float sr = sampleRate;

  // Fixed frequencies follow the sync amount and the LFO, and take the
  // envelope depth itself rather than the envelope's value.
  const float s1 = c.sync + 1.0f;
  auto fixed = [&](float depth) { return (depth * 0.5f * c.lfo + depth + 1.5f) * 2.0f * (s1 * s1 * s1); };

  switch (c.syncType) {
    case SyncType::ratio:
      tick = fSync * f * c.ratio * c.sync / sr;
      masterTick = fNote * f * c.ratio / sr;
      break;
    case SyncType::fixedMaster:
      tick = fNote * f * c.ratio / sr;
      masterTick = fixed(c.modEnvToSync) / sr;
      break;
    case SyncType::fixedSlave:
      tick = fixed(c.modEnvToFreq) / sr;
      masterTick = fSync * f * c.ratio / sr;
      break;
    default:
      tick = fNote * f * c.ratio / sr;
      masterTick = 0.0f;
      break;
  }
}

float SyncSawOscillator::process(float phaseFm, float syncFm)
{
  const float m = masterTick;
  const float t = tick;

  masterPhase = m + syncFm + masterPhase;
  if (masterPhase >= 1.0f || masterPhase < 0.0f || std::isnan(masterPhase)) {
    // The master wrapped: the slave restarts at the master's fractional
    // phase, and the jump it makes is where a locked slave would stand.
    masterPhase = masterPhase - std::floor(masterPhase);
    if (!std::isfinite(masterPhase)) masterPhase = 0.0f;
    phase = masterPhase;
    if (m != 0.0f && !std::isnan(m)) {
      const float ratio = t / m;
      height = ratio - std::floor(ratio);
      if (!std::isfinite(height)) height = 1.0f;
      output = waveform();
      return output;
    }
    // Only sync FM moved the master across 0 or 1.
    height = output;
    output = clampUnit(waveform());
    return output;
  }

  phase = phaseFm + t + phase;
  if (phase >= 1.0f || phase < 0.0f) {
    height = 1.0f;
    phase = phase - std::floor(phase);
  }
  if (!std::isfinite(phase)) phase = 0.0f;
  output = waveform();
  return output;
}

float SyncSawOscillator::waveform() const
{
  const float t = tick;
  const float phi = phase;

  if (order == sineWaveform) return -std::sin(6.2831855f * phi);

  const int32_t n0 = (order >= 0 && order <= 10) ? order : 7;

  // A slave that does not move (increment 0, or so small that the time since
  // the wrap overflows) is a frozen plain ramp.
  const float n = phi / t;
  if (!std::isfinite(n)) return 2.0f * phi - 1.0f;

  // (t + t) * phi / t rather than 2 * phi: the rounding of this very form
  // is part of the sound, so it stays as it is.
  if (n0 == 0) return (t + t) * phi / t - 1.0f;

  const float ramp = 2.0f * t * n - n0 * t - 1.0f;
  if (n >= n0 - 1) return ramp;
  const float transition = n0 >= ptrLocalFirstOrder ? localTransitionPolynomial(n0, n) : transitionPolynomial(n0, n);
  return ramp + height * transition;
}

void SyncSawOscillator::lockPhase(float normalizedPhase) { phase = normalizedPhase - std::floor(normalizedPhase); }

} // namespace Synth
} // namespace Steinberg
