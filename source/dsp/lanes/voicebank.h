// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "../../parameter/parameterblock.h"
#include "../gainenvelope.h"
#include "../voiceinputs.h"
#include "librarymath.h"

#include <cstddef>
#include <cstdint>

namespace Steinberg {
namespace Synth {

// The lanes keep the scalar classes' enumerations as their int32 values.
template <typename Enum> constexpr int32_t code(Enum value) { return static_cast<int32_t>(value); }

// The whole state of eight voices, one lane each, as structure of arrays: the
// value of lane i of every field is at index i. Mirrors Voice and its parts
// field for field; the four filter sections are interleaved [section][lane].
// Plain data: copying a lane is copying index i of every array.
struct alignas(64) VoiceLaneState {
  static constexpr size_t lanes = 8;

  // The note
  alignas(32) int32_t state[lanes]; // Voice::State
  alignas(32) int32_t noteId[lanes];
  alignas(32) float note01[lanes];
  alignas(32) float velocity[lanes];
  alignas(32) float gain[lanes];
  alignas(32) float frequency[lanes];      // Hz, before the pitch bend
  alignas(32) int32_t filterBypass[lanes]; // 0 or 1

  // The two oscillators (index 0 and 1) and their previous outputs for FM;
  // their increments are computed afresh every sample and not kept.
  alignas(32) float phase[2][lanes];
  alignas(32) float height[2][lanes];
  alignas(32) float masterPhase[2][lanes];
  alignas(32) float output[2][lanes];
  alignas(32) float oscLast[2][lanes];

  // The filter: shaper, last output, one set of coefficients, four memories
  alignas(32) int32_t shaper[lanes];
  alignas(32) int32_t stageType[lanes];
  alignas(32) int32_t coefficientsValid[lanes]; // 0 or 1
  alignas(32) float lastOutput[lanes];
  alignas(32) float cutoff[lanes]; // Hz, of the coefficients below
  alignas(32) float q[lanes];
  alignas(32) float b0[lanes];
  alignas(32) float b1[lanes];
  alignas(32) float b2[lanes];
  alignas(32) float a1[lanes];
  alignas(32) float a2[lanes];
  alignas(32) float x1[4][lanes];
  alignas(32) float x2[4][lanes];
  alignas(32) float y1[4][lanes];
  alignas(32) float y2[4][lanes];
  // The cutoff's last 2^octaves, by its argument's bits: it stops changing
  // while the filter envelope sustains.
  alignas(32) float cutoffOctaves[lanes];
  alignas(32) float cutoffFactor[lanes];

  // The gain curve's last tanh, by its argument's bits: it stops changing
  // while the gain envelope sustains.
  alignas(32) float curveArgument[lanes];
  alignas(32) float curveTanh[lanes];

  // Gain envelope
  alignas(32) int32_t gainStage[lanes]; // GainEnvelope::Stage
  alignas(32) int32_t fadeCounter[lanes];
  alignas(32) float decayTime[lanes];
  alignas(32) float gainOneMinusSustain[lanes];
  alignas(32) float releaseMultiplier[lanes];
  alignas(32) float releaseLevel[lanes];
  alignas(32) float multiplier[lanes];
  alignas(32) float gainValue[lanes];
  alignas(32) float threshold[lanes];
  alignas(32) float sustainCurrent[lanes];
  alignas(32) float sustainTarget[lanes];
  alignas(32) float sustainStep[lanes];

  // Filter envelope
  alignas(32) int32_t filterEnvStage[lanes]; // FilterEnvelope::Stage
  alignas(32) float filterEnvValue[lanes];
  alignas(32) float filterEnvSustain[lanes];
  alignas(32) float attackStep[lanes];
  alignas(32) float decayStep[lanes];
  alignas(32) float filterEnvOneMinusSustain[lanes];
  alignas(32) float releaseStep[lanes];
  alignas(32) float filterEnvReleaseLevel[lanes];

  // Modulation envelope, double precision like the scalar one
  alignas(64) double decayFactor[lanes];
  alignas(64) double normalizer[lanes];
  alignas(64) double decayMultiplier[lanes];
  alignas(64) double timeStep[lanes];
  alignas(64) double power[lanes];
  alignas(64) double time[lanes];
  // The attack time, s: from it on the value only falls (not a field of
  // ModEnvelope; the lanes use it to tell when the value stops mattering).
  alignas(64) double peakTime[lanes];
  // The last value the lanes computed in full (0 when they skipped it): a
  // value this large still matters, so the exact test need not run.
  alignas(32) float modValueLast[lanes];
};

// A bank's working memory for one span of its kernel: the values its passes
// hand each other, chunk by chunk. It lives with the bank, not on the audio
// thread's stack (about 23 KB a bank).
struct VoiceBankScratch {
  static constexpr size_t lanes = VoiceLaneState::lanes;
  static constexpr size_t chunkSamples = 32;
  alignas(32) float g[chunkSamples][lanes];  // gain envelope samples
  alignas(32) float e[chunkSamples][lanes];  // modulation envelope values
  alignas(32) float o1[chunkSamples][lanes]; // oscillator outputs
  alignas(32) float o2[chunkSamples][lanes];
  alignas(32) float gain[chunkSamples][lanes]; // curved, times velocity
  alignas(32) float mix[chunkSamples][lanes];  // the oscillators mixed
  // The filter coefficients [b0, b1, b2, a1, a2] before the chunk, and at
  // each sample where they changed in a group of lanes (bit g of changedAt
  // for the group starting at lane g * group size).
  alignas(32) float startCoefficients[5][lanes];
  alignas(32) float coefficients[chunkSamples][5][lanes];
  uint8_t changedAt[chunkSamples];
  uint32_t active[chunkSamples]; // the lanes processed at each sample
  // What the gain curve and the filter control compute ahead for a whole
  // chunk: the curve's tanh, the filter envelope's values, the octaves they
  // move the cutoff by and 2^octaves, the cutoff and q at each sample and
  // the coefficients of those samples where they moved.
  alignas(64) float curveTanh[chunkSamples][lanes];
  alignas(64) float filterEnvelope[chunkSamples][lanes];
  alignas(64) float octaves[chunkSamples][lanes];
  alignas(64) float powers[chunkSamples][lanes];
  alignas(64) float cutoffs[chunkSamples][lanes];
  alignas(64) float qs[chunkSamples][lanes];
  alignas(64) float computedCoefficients[5][chunkSamples][lanes];
  // Chunks of lanes whose modulation envelope no longer reached an
  // increment, so far (for tests).
  uint64_t negligibleModEnvelopes = 0;
};

// Eight voices in SIMD lanes: lane i of a bank does, sample by sample, exactly
// what a scalar Voice does (the same operations in the same order). Four
// banks make the engine's 32 voices; slot = bank * 8 + lane.
//
// Use from the engine:
// - construct one bank per eight slots at setup (the only allocation is the
//   object itself; every operation below is real-time safe);
// - noteOn / release / refreshGainEnvelope per lane, exactly where the scalar
//   engine calls the same operations of a Voice;
// - processBanks(banks, inputs, samples, ...) for a span of samples of all
//   four banks at once (or process(inputs, out) for one sample of one bank):
//   out[i] is lane i's sample, -0.0f for a free lane, so summing out[0..7] of
//   bank 0, then bank 1, ... into a sum that starts at +0.0f gives the scalar
//   engine's slot-order sum bit for bit. A free lane keeps its whole state
//   (oscillator phases, filter memory, envelopes' carried-over values) for
//   its next note, as a Voice does;
// - a stolen voice's tail: copyLane() into a lane of a tail bank, then
//   process that lane with the inputs frozen at the steal (an input stride
//   of 0), several tails that share one frozen input set in one call;
//   busyAfter tells where each ends; stop(lane) frees a tail lane whose time
//   is up;
// - run under FlushDenormals (../denormalmode.h); the lanes match the scalar
//   Voice under the same floating-point mode.
// The SIMD code is chosen at run time for the CPU (AVX2, SSE4, ... down to the
// portable baseline); every target gives the same samples.
class VoiceBank {
public:
  static constexpr size_t lanes = VoiceLaneState::lanes;
  static constexpr uint32_t allLanes = (1u << lanes) - 1;

  // rampLength: the engine's smoothing ramp, samples; fmScale: what the FM
  // routes' depths are multiplied by (Voice::fmScaleFor the engine's rate).
  VoiceBank(float sampleRate, float rampLength, float fmScale);
  VoiceBank(float sampleRate, float rampLength);

  // What a note-on and the block's gain envelope refresh derive from the
  // parameters alone, the same for every lane: each value is the expression
  // the scalar envelopes evaluate per note, computed once and shared.
  struct NoteSettings {
    // Gain envelope
    float threshold;         // level treated as silence
    float decayTime;         // s, at least four samples
    float sustainLevel;      // limited to [0, 1]
    float releaseMultiplier; // per sample
    float attackMultiplier;  // per sample, the attack stage's
    float decayMultiplier;   // per sample, a refresh during the decay
    // Filter envelope
    float filterSustain; // limited to [0, 1]
    float attackStep;    // per sample
    float decayStep;
    float releaseStep;
    // Modulation envelope
    double power;
    double normalizer;
    double modDecayMultiplier;
    double timeStep; // s
    double peakTime; // s, the attack time
  };
  static NoteSettings noteSettings(const ParameterBlock& parameters, float sampleRate);

  // As Voice::noteOn for one lane.
  void noteOn(size_t lane, int32_t id, float note01, float frequency, float velocity, const ParameterBlock& parameters,
              float rampLength)
  {
    noteOn(lane, id, note01, frequency, velocity, parameters, noteSettings(parameters, sampleRate), rampLength);
  }
  // The same with the parameters' settings already derived.
  void noteOn(size_t lane, int32_t id, float note01, float frequency, float velocity, const ParameterBlock& parameters,
              const NoteSettings& settings, float rampLength);
  // As Voice::release.
  void release(size_t lane);
  // As Voice::refreshGainEnvelope.
  void refreshGainEnvelope(size_t lane, const ParameterBlock& parameters, float rampLength)
  {
    refreshGainEnvelope(lane, noteSettings(parameters, sampleRate), rampLength);
  }
  void refreshGainEnvelope(size_t lane, const NoteSettings& settings, float rampLength);
  // As GainEnvelope::settleSustain and restartFade.
  void settleSustain(size_t lane)
  {
    s.sustainCurrent[lane] = s.sustainTarget[lane];
    s.sustainStep[lane] = 0.0f;
  }
  void restartFade(size_t lane) { s.fadeCounter[lane] = 0; }
  // Marks a lane free without touching the rest of its state (ends a tail).
  void stop(size_t lane) { s.state[lane] = freeState; }

  // One sample for every lane that is not free; out gets 8 samples in lane
  // order, -0.0f for free lanes.
  void process(const VoiceInputs& inputs, float* out) { processLanes(inputs, allLanes, out); }
  // The same for the lanes in laneMask (bit i = lane i) only; the other lanes
  // give -0.0f and keep their state.
  void processLanes(const VoiceInputs& inputs, uint32_t laneMask, float* out);

  // At most this many banks share one processBanks call.
  static constexpr size_t maxBanksPerCall = 4;

  // `samples` samples of each of bankCount banks (of one sample rate) in one
  // pass: sample j reads inputs[j * inputStride] (stride 0:
  // one input set for the whole span, as a tail's frozen inputs), bank b
  // processes the lanes of laneMasks[b] that are busy. Writes 8 samples per
  // bank and sample to out[(b * samples + j) * 8 + lane], -0.0f for lanes
  // not processed; a lane that ends mid-span gives -0.0f from the next sample
  // on and keeps its state. busyAfter, if not null, receives at
  // [b * samples + j] the busy lanes of bank b's mask after sample j. Every
  // lane's samples are those of `samples` calls of processLanes.
  static void processBanks(VoiceBank* const* banks, size_t bankCount, const VoiceInputs* inputs, size_t inputStride,
                           size_t samples, const uint32_t* laneMasks, float* out, uint8_t* busyAfter = nullptr);

  // Copies the whole state of one lane into a lane of this or another bank
  // of the same sample rate.
  void copyLane(size_t fromLane, VoiceBank& to, size_t toLane) const;

  // Whether the lanes' tanhf and sinhf give this C library's results
  // (checked once each, over a spread of arguments); when not, the lanes
  // call the library.
  static bool tanhInLanesMatchesLibrary();
  static bool sinhInLanesMatchesLibrary();
  // The lanes' tanhf and sinhf of count values, for tests and tools.
  static void tanhInLanes(const float* x, float* out, size_t count);
  static void sinhInLanes(const float* x, float* out, size_t count);

  int32_t state(size_t lane) const { return s.state[lane]; }
  bool isFree(size_t lane) const { return s.state[lane] == freeState; }
  // Bit i set for every lane that is not free.
  uint32_t busyLanes() const;
  int32_t noteId(size_t lane) const { return s.noteId[lane]; }
  float gain(size_t lane) const { return s.gain[lane]; }
  int32_t gainEnvelopeStage(size_t lane) const { return s.gainStage[lane]; }
  float sampleRateHz() const { return sampleRate; }
  // How often a chunk of lanes skipped its modulation envelope's value (it
  // could no longer change an increment), for tests.
  uint64_t negligibleModEnvelopes() const { return scratch.negligibleModEnvelopes; }
  const VoiceLaneState& laneState() const { return s; }

  // Values shared by all lanes, fixed at construction.
  struct Constants {
    float sampleRate;
    float fmScale;   // the FM routes' depths are multiplied by it
    float maxCutoff; // Hz
    // The lanes compute tanhf with the C library's own algorithm (it gives
    // the library's results here) instead of calling it per lane, and sinhf
    // (the band-pass and notch coefficients) likewise; so too sinf (the sine
    // waveform, ShaperA), sincosf (the filter coefficients) and powf(2, x)
    // (the cutoff), each in the form the library's build here takes
    // (librarymath.h).
    bool tanhInLanes;
    bool sinhInLanes;
    LaneMathForm sinForm;
    LaneMathForm sinCosForm;
    bool exp2InLanes;
    int32_t fadeLength; // samples
    // (1 - cos(pi k / fadeLength)) * 0.5 for k = 0..fadeLength, the gain
    // envelope's fade factor; longer fades use the formula itself.
    static constexpr int32_t fadeTableSize = 1024;
    alignas(32) float fadeTable[fadeTableSize + 8];
  };

private:
  static constexpr int32_t freeState = 2; // code(Voice::State::free)

  // GainEnvelope::set's values of these settings, as NoteSettings holds them
  // (their ramp length is the caller's).
  static void gainSettings(NoteSettings& settings, float sampleRate, const GainEnvelopeSettings& gain);
  void setGainEnvelope(size_t lane, const NoteSettings& settings, float rampLength);

  VoiceLaneState s;
  VoiceBankScratch scratch;
  Constants constants;
  float sampleRate;
};

// One processBanks call as the kernel takes it.
struct LanePass {
  VoiceLaneState* const* states;
  VoiceBankScratch* const* scratches;
  size_t bankCount;
  const VoiceBank::Constants* constants;
  const VoiceInputs* inputs; // sample j reads inputs[j * inputStride]
  size_t inputStride;
  size_t samples;
  const uint32_t* laneMasks;
  float* out;         // [(b * samples + j) * 8 + lane]
  uint8_t* busyAfter; // [b * samples + j], or null
};

} // namespace Synth
} // namespace Steinberg
