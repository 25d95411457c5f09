// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "../parameter/parameterblock.h"
#include "../parameter/limiting.h"
#include "filterenvelope.h"
#include "gainenvelope.h"
#include "modenvelope.h"
#include "syncsawoscillator.h"
#include "voicefilter.h"
#include "voiceinputs.h"

#include <cstdint>

namespace Steinberg {
namespace Synth {

// One note: two sync saws with FM, the filter, and the gain, filter and
// modulation envelopes. Mono output.
class Voice {
public:
  enum class State : int32_t { held, released, free };

  // rampLength: the engine's smoothing ramp, samples; fmScale: what the FM
  // routes' depths are multiplied by (fmScaleFor the engine's rate).
  Voice(float sampleRate, float rampLength, float fmScale);
  Voice(float sampleRate, float rampLength) : Voice(sampleRate, rampLength, fmScaleFor(sampleRate)) {}

  // The FM routes add the previous output to a phase increment per sample;
  // scaled by 44100 / rate, their depths mean the same deviation per second
  // at every rate (and exactly what they always meant at 44100 Hz).
  static float fmScaleFor(double sampleRate) { return static_cast<float>(44100.0 / sampleRate); }

  // note01: MIDI note / 127; frequency in Hz; velocity 0..1. Reads the
  // note-time parameters from the block; rampLength (samples) paces the
  // gain envelope's sustain smoothing.
  void noteOn(int32_t id, float note01, float frequency, float velocity, const ParameterBlock& parameters,
              float rampLength);
  void release();

  float process(const VoiceInputs& inputs);

  // Applies the gain envelope parameters of the block (once per block).
  void refreshGainEnvelope(const ParameterBlock& parameters, float rampLength);

  // The gain envelope's settings from the block; rampLength in samples.
  static GainEnvelopeSettings gainEnvelopeSettings(const ParameterBlock& parameters, float rampLength);
  // The settings a new voice starts with.
  static GainEnvelopeSettings initialGainEnvelopeSettings(float rampLength);

  static constexpr float fadeTime = 0.001f; // seconds, start and end fades
  static constexpr float silence = 1e-5f;   // -100 dB

  State state = State::free;
  int32_t noteId = -1;
  float note01 = 0.0f;
  float velocity = 0.0f;
  float gain = 0.0f; // last sample's curved envelope times velocity
  float frequency = 0.0f;
  bool filterBypass = false;
  SyncSawOscillator osc1;
  SyncSawOscillator osc2;
  float osc1Last = 0.0f;
  float osc2Last = 0.0f;
  float fmScale = 1.0f;
  VoiceFilter filter;
  GainEnvelope gainEnvelope;
  FilterEnvelope filterEnvelope;
  ModEnvelope modEnvelope;
};

// A normalized value the engine uses without a scale, limited to [0, 1];
// not a number gives 0. Values inside the range pass unchanged.
inline float unscaled(double normalized) { return static_cast<float>(limitToUnitInterval(normalized)); }

} // namespace Synth
} // namespace Steinberg
