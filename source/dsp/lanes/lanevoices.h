// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "../voiceslots.h"
#include "voicebank.h"

#include <array>
#include <cstdint>
#include <memory>

namespace Steinberg {
namespace Synth {

// The 32 voices in four banks of eight SIMD lanes (slot = bank * 8 + lane),
// rendered a span of samples at a time, and the tails of stolen voices
// rendered alongside the block instead of all at once when the steal happens.
//
// A tail is a copy of the stolen voice in a lane of a tail bank, with the
// inputs frozen at the steal. Its sample l is the one a render at the steal
// gives, and it is added to the ring's sample at the position the steal
// rendered it into, in steal order, when the ring plays that position, so
// every value and every sum is the one a render at the steal gives. The
// running tails are computed a batch of samples ahead (never past the span
// being played); the ring logic then takes them sample by sample. When the
// ring stops, or when all tail lanes are taken and a further steal comes,
// the tails still running are rendered into the ring at once (in steal
// order, the batch's samples first) and the steal takes the one-shot way.
class LaneVoices : public VoiceSlots {
public:
  static constexpr size_t banks = count / VoiceBank::lanes;
  static constexpr size_t tailCount = count;

  // fmScale: Voice::fmScaleFor the engine's rate.
  LaneVoices(float sampleRate, float rampLength, float fmScale);

  VoiceView view(size_t slot) const override;
  size_t slotFor(int32_t noteId) const override;
  size_t stealCandidate() const override;
  void noteOn(size_t slot, int32_t id, float note01, float frequency, float velocity, const ParameterBlock& parameters,
              float rampLength) override;
  void release(size_t slot) override { bank(slot).release(lane(slot)); }
  void settleSustain(size_t slot) override { bank(slot).settleSustain(lane(slot)); }
  void restartFade(size_t slot) override { bank(slot).restartFade(lane(slot)); }
  void refreshGainEnvelopes(const ParameterBlock& parameters, float rampLength) override;
  void sum(const VoiceInputs* inputs, size_t inputStride, size_t samples, float* sums) override;
  void steal(size_t slot, const VoiceInputs& frozen, TransitionBuffer& ring) override;
  void playTransition(TransitionBuffer& ring, size_t samples, float* sums) override;
  void settleTails(TransitionBuffer& ring) override;

  // Tails being rendered alongside the block.
  size_t runningTails() const { return running; }

private:
  static constexpr size_t noTail = SIZE_MAX;

  struct Tail {
    size_t start = 0;    // ring position of its sample 0
    size_t rendered = 0; // samples done
    size_t frozen = 0;   // index into frozenInputs
  };

  VoiceBank& bank(size_t slot) { return *voiceBanks[slot / VoiceBank::lanes]; }
  const VoiceBank& bank(size_t slot) const { return *voiceBanks[slot / VoiceBank::lanes]; }
  static size_t lane(size_t slot) { return slot % VoiceBank::lanes; }
  VoiceBank& tailBank(size_t tail) { return *tailBanks[tail / VoiceBank::lanes]; }

  size_t frozenSlotFor(const VoiceInputs& frozen);
  // The next `samples` samples of every running tail into the batch.
  void computeTailBatch(size_t samples);
  // Adds the rest of one tail into the ring, as the one-shot render does.
  void settleTail(size_t tail, TransitionBuffer& ring);
  // Renders lane i of bank b into the ring from tail sample `from` on, the
  // tail's sample 0 at ring position start; returns the sample at which the
  // lane was found free, or the ring's length.
  size_t renderIntoRing(VoiceBank& b, size_t i, const VoiceInputs& frozen, TransitionBuffer& ring, size_t start,
                        size_t from);
  void endTail(size_t tail);

  // The note settings of the last parameters a note started with.
  const VoiceBank::NoteSettings& noteSettingsFor(const ParameterBlock& parameters);

  std::array<std::unique_ptr<VoiceBank>, banks> voiceBanks;
  VoiceBank::NoteSettings settings {};
  ParameterBlock settingsFrom {};
  bool settingsValid = false;
  std::array<std::unique_ptr<VoiceBank>, banks> tailBanks;
  std::array<Tail, tailCount> tails {};
  std::array<bool, tailCount> busy {};
  // The running tails, oldest steal first.
  std::array<size_t, tailCount> order {};
  size_t running = 0;
  size_t latest = noTail; // the latest steal's tail while it runs
  std::array<VoiceInputs, tailCount> frozenInputs {};
  std::array<uint32_t, tailCount> frozenUsers {};
  size_t lastFrozen = 0;

  // The running tails' samples computed ahead, valid from batchPos to
  // batchLength: sample q of tail t is batchOut[batchAt[t] + q * 8] and its
  // lane was still busy after it if bit batchBit[t] of
  // batchBusy[batchBusyAt[t] + q] is set.
  float batchSample(size_t t, size_t q) const { return batchOut[batchAt[t] + q * VoiceBank::lanes]; }
  bool batchStillBusy(size_t t, size_t q) const { return (batchBusy[batchBusyAt[t] + q] >> batchBit[t]) & 1; }
  alignas(32) float batchOut[tailCount * maxSpan * VoiceBank::lanes] {};
  uint8_t batchBusy[tailCount * maxSpan] {};
  std::array<size_t, tailCount> batchAt {};
  std::array<size_t, tailCount> batchBusyAt {};
  std::array<uint32_t, tailCount> batchBit {};
  size_t batchPos = 0;
  size_t batchLength = 0;

  // processBanks output of up to four banks.
  alignas(32) float bankOut[banks * maxSpan * VoiceBank::lanes] {};
  uint8_t bankBusy[banks * maxSpan] {};
};

} // namespace Synth
} // namespace Steinberg
