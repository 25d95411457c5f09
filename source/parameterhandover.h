// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "parameter/parameterblock.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace Steinberg {
namespace Synth {

// The newest value of T, passed from exactly one writer thread to exactly one
// reader thread without locks or waiting: three preallocated slots, of which
// the writer owns one, the reader owns one and the third is the hand-over.
// Each side swaps its slot with the hand-over slot in a single atomic
// exchange, so neither ever sees a slot the other is still working on.
// Values the reader has not fetched before the next publish are replaced.
template <typename T> class LatestValueMailbox {
public:
  // The writer's slot; its content is the writer's own until publish().
  T& writeSlot() { return slots[writeIndex]; }

  // Writer: makes the write slot the newest value.
  void publish()
  {
    writeIndex = handOver.exchange(static_cast<uint8_t>(writeIndex | freshFlag), std::memory_order_acq_rel) & indexMask;
  }

  // Reader: takes the newest value if one arrived since the last fetch.
  // Returns whether readSlot() changed.
  bool fetch()
  {
    if (!(handOver.load(std::memory_order_relaxed) & freshFlag)) return false;
    readIndex = handOver.exchange(readIndex, std::memory_order_acq_rel) & indexMask;
    return true;
  }

  // The reader's slot: the value of the last successful fetch.
  const T& readSlot() const { return slots[readIndex]; }

private:
  static constexpr uint8_t indexMask = 0x3;
  static constexpr uint8_t freshFlag = 0x4;
  static_assert(std::atomic<uint8_t>::is_always_lock_free, "the audio thread must never block");

  std::array<T, 3> slots {};
  std::atomic<uint8_t> handOver {1};
  uint8_t writeIndex = 0; // writer thread only
  uint8_t readIndex = 2;  // reader thread only
};

// A parameter block tagged with the number of the last setState it reflects,
// so the UI thread can tell whether the audio thread has adopted its newest
// state yet.
struct StampedParameterBlock {
  ParameterBlock block;
  uint64_t stateNumber = 0;
};

// States loaded on the UI thread on their way to the audio thread, which
// adopts the newest at the start of its next block.
using PendingParameterBlock = LatestValueMailbox<StampedParameterBlock>;

// The audio thread's block after each parameter intake, for getState on the
// UI thread.
using PublishedParameterBlock = LatestValueMailbox<StampedParameterBlock>;

} // namespace Synth
} // namespace Steinberg
