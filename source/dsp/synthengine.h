// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "../parameter/parameterblock.h"
#include "../parameter/parameterid.h"
#include "modulationsources.h"
#include "smoothedvalues.h"
#include "smoother.h"
#include "transitionbuffer.h"
#include "voice.h"
#include "voiceinputs.h"
#include "voiceslots.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Steinberg {
namespace Synth {

// How the engine computes its voices. Both give the same samples.
enum class VoiceEngine {
  lanes,  // in SIMD lanes, steal tails alongside the block: what plays
  scalar, // one Voice after the other, tails at the steal: the reference
};

// The sound-producing core: 32 voices, the shared LFO and noise, the
// parameter smoothers and the steal buffer. Knows nothing of the host; the
// processor writes `parameters` and calls the operations below on the audio
// thread, except setup, which allocates and belongs to activation.
class SynthEngine {
public:
  static constexpr size_t voiceCount = VoiceSlots::count;

  explicit SynthEngine(VoiceEngine kind = VoiceEngine::lanes) : kind(kind) {}

  // The live parameter values; the engine only reads them.
  ParameterBlock parameters;

  // Sample rate in Hz. Creates the voices (all notes stop) and sizes the
  // steal buffer to 5 ms plus one sample. The only operation that allocates.
  void setup(double sampleRate);

  void resetLfoPhase() { lfo.resetPhase(); }

  // Maps the block's parameter values and replans the smoothing ramp of
  // every sound parameter; the MIDI-played controllers in the block act as
  // playController does. The first call after each setup puts every
  // smoothed value straight on its target, so a fresh activation starts at
  // the patch's own levels. The tempo (beats per minute) is not used.
  void prepareBlock(double tempo);

  // A MIDI-played controller (volume, expression, pitch bend, sustain
  // pedal) at the current sample: between startBlock and finishBlock after
  // renderTo its offset, or between blocks. The value (normalized) goes into
  // `parameters`; a new volume, expression or bend glides there from where
  // it stands over the smoothing ramp, a value already aimed at changes
  // nothing, and their ramps are not planned again at block starts (before
  // the first sample after a setup, values are taken at once); the pedal
  // going up releases the voices it held at once. Other ids are ignored.
  void playController(ParameterID id, double normalized);
  static constexpr bool isPlayedController(int32_t id)
  {
    return id >= idNumber(ParameterID::volume) && id <= idNumber(ParameterID::sustain);
  }

  // pitch: MIDI note number; tuning in cents; velocity 0..1. A note-on
  // takes the first slot that carries the id or is free, else steals the
  // quietest voice (whose next 5 ms fade out in the steal buffer, unless its
  // note began at this sample). A note-off releases the first voice of the
  // id that is held and not yet released; while the sustain pedal is down
  // it marks that voice to be released when the pedal goes up instead. A
  // note-on clears the mark of the slot it takes.
  void noteOn(int32_t noteId, int16_t pitch, float tuning, float velocity);
  void noteOff(int32_t noteId, int16_t pitch);

  // Renders length samples of the mono mix into both buffers (a null buffer
  // is skipped). Before the first setup it writes silence.
  void process(size_t length, float* left, float* right)
  {
    startBlock(length, left, right);
    finishBlock();
  }

  // The same block rendered in pieces, so that note events sound at their
  // sample offsets: startBlock, then per event renderTo(its offset) and the
  // noteOn or noteOff, then finishBlock for the rest. renderTo limits the
  // offset to [samples already rendered, length - 1]: late or negative
  // offsets act at the current position, offsets at or past the end before
  // the last sample. Events before the first rendered sample act before the
  // block's refresh of the gain envelopes, as with process.
  void startBlock(size_t length, float* left, float* right);
  void renderTo(int64_t sampleOffset);
  void finishBlock();

  // Read-only views for tests and tools.
  float rampLengthSamples() const { return rampLength; }
  // What a slot's voice is doing; a free, silent voice before the first setup.
  VoiceView voiceView(size_t slot) const { return isSetUp() ? slots->view(slot) : VoiceView {}; }
  VoiceEngine voiceEngine() const { return kind; }
  const TransitionBuffer& transitionBuffer() const { return transition; }
  bool isSustained(size_t slot) const { return sustained[slot]; }
  const ModulationSources& modulation() const { return lfo; }
  // The inputs of the last rendered sample, for tests that drive voices of
  // their own with the engine's values.
  const VoiceInputs& voiceInputs() const { return inputs; }
  // The smoother whose target reads this block field (for a pitch ratio,
  // its semitone field).
  const LinearSmoother& smoother(double ParameterBlock::*field) const { return smoothers[smoothedIndex(field)]; }

private:
  bool isSetUp() const { return slots != nullptr; }
  // Acts on the controllers' values in `parameters`.
  void followControllers();
  void renderSamples(size_t end);
  // The next span samples (at most VoiceSlots::maxSpan) into left and right.
  void renderSpan(size_t span, float* left, float* right);
  void refreshGainEnvelopes();
  void copyDiscreteInputs();
  void refreshInputsWithoutAdvancing();
  size_t chooseStealCandidate() const;
  void renderStealTail(size_t slot);

  float sampleRate = 44100.0f;
  ModulationSources lfo;
  VoiceInputs inputs;
  // One span's per-sample values: the voices' inputs, the output level
  // (volume and expression), the master gain and the voices' sum.
  std::array<VoiceInputs, VoiceSlots::maxSpan> spanInputs {};
  std::array<float, VoiceSlots::maxSpan> spanLevels {};
  std::array<float, VoiceSlots::maxSpan> spanGains {};
  std::array<float, VoiceSlots::maxSpan> spanSums {};
  std::array<LinearSmoother, smoothedCount> smoothers; // as smoothedValues lists them
  VoiceEngine kind;
  std::unique_ptr<VoiceSlots> slots;
  TransitionBuffer transition;
  float rampLength = 1764.0f; // samples; 40 ms
  // The output's DC blocker: y = (x - dcX) + dcPole * dcY, x the voices'
  // and the ring's sum.
  float dcPole = 0.0f;
  float dcX = 0.0f;
  float dcY = 0.0f;
  bool settleSmoothers = false; // set by setup, cleared by the next prepareBlock
  bool renderedSinceSetup = false;
  bool pedalDown = false;                      // the sustain pedal as the engine last followed it
  std::array<bool, voiceCount> sustained {};   // note-off came while the pedal was down
  std::array<bool, voiceCount> startedHere {}; // a note began since the last rendered sample

  // The block being rendered between startBlock and finishBlock.
  struct BlockCursor {
    float* left = nullptr;
    float* right = nullptr;
    size_t length = 0;
    size_t position = 0;    // samples rendered so far
    bool refreshed = false; // the once-per-block refresh has run
  } block;
};

// 2^((semi * 100 + cent) / 1200) from the normalized semitone and cent
// values; semitones move in whole steps.
float pitchRatio(float semiNormalized, float centNormalized);

} // namespace Synth
} // namespace Steinberg
