// SPDX-License-Identifier: GPL-3.0-or-later
// Where a step of lane-by-lane work reads and writes its lanes: one chunk
// of a bank in a vector of a chunk's width, or, where the target's widest
// float vector holds two chunks, a chunk of each of two banks side by side
// in one vector (the first in the lower half). Work written once against
// these runs over either; every lane takes the same operations on the same
// values in both.
//
// Included once per SIMD target (Highway's per-target include pattern).

#if defined(ZEMBREL_LANE_CHUNK_LANES_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef ZEMBREL_LANE_CHUNK_LANES_INL_H_
#undef ZEMBREL_LANE_CHUNK_LANES_INL_H_
#else
#define ZEMBREL_LANE_CHUNK_LANES_INL_H_
#endif

#include "lanemath-inl.h"

#include "voicebank.h"

HWY_BEFORE_NAMESPACE();
namespace Steinberg {
namespace Synth {
namespace HWY_NAMESPACE {

// The most vectors of DT that the lanes of one call's banks fill: the
// bound of arrays of chunks, or of pairs.
template <class DT> constexpr size_t vectorsPerCall(DT)
{
  return VoiceBank::maxBanksPerCall * VoiceLaneState::lanes / hn::MaxLanes(DT());
}

// The lanes i .. i + Lanes(D) of one bank. A field is a callable giving the
// lane array of a state or scratch.
struct ChunkLanes {
  using Tag = D;
  VoiceLaneState& s;
  VoiceBankScratch& sc;
  size_t i;

  template <class Field> HWY_INLINE VF load(Field field) const { return hn::Load(D(), field(s) + i); }
  // The new value in the lanes of active, the old one elsewhere.
  template <bool All, class Field> HWY_INLINE void store(Field field, MF active, VF v) const
  {
    float* p = field(s) + i;
    hn::Store(pick<All>(active, v, hn::Load(D(), p)), D(), p);
  }
  // Every lane, from and into the scratch.
  template <class Field> HWY_INLINE VF read(Field field) const { return hn::Load(D(), field(sc) + i); }
  template <class Field> HWY_INLINE void write(Field field, VF v) const { hn::Store(v, D(), field(sc) + i); }
};

// A target has pairs where its widest float vector holds two chunks.
#if HWY_ARCH_X86 && HWY_TARGET <= HWY_AVX3
#define ZEMBREL_LANE_CHUNK_PAIRS 1
static_assert(hn::MaxLanes(DW()) == 2 * hn::MaxLanes(D()), "a wide vector holds two chunks");

using VW = hn::Vec<DW>;
using MW = hn::Mask<DW>;

// A chunk of each of two banks side by side.
struct ChunkPairLanes {
  using Tag = DW;
  ChunkLanes first, second;

  template <class Field> HWY_INLINE VW load(Field field) const
  {
    return hn::Combine(DW(), second.load(field), first.load(field));
  }
  template <bool All, class Field> HWY_INLINE void store(Field field, MW active, VW v) const
  {
    const VW kept = pick<All>(active, v, load(field));
    hn::Store(hn::LowerHalf(D(), kept), D(), field(first.s) + first.i);
    hn::Store(hn::UpperHalf(D(), kept), D(), field(second.s) + second.i);
  }
  template <class Field> HWY_INLINE VW read(Field field) const
  {
    return hn::Combine(DW(), second.read(field), first.read(field));
  }
  template <class Field> HWY_INLINE void write(Field field, VW v) const
  {
    first.write(field, hn::LowerHalf(D(), v));
    second.write(field, hn::UpperHalf(D(), v));
  }
};

// The mask of a pair's lanes from the bits of its chunks' lanes.
HWY_INLINE MW pairMaskOfBits(uint32_t first, uint32_t second)
{
  const uint8_t bytes[2] = {static_cast<uint8_t>(first), static_cast<uint8_t>(second)};
  return hn::LoadMaskBits(DW(), bytes);
}
#else
#undef ZEMBREL_LANE_CHUNK_PAIRS
#endif

} // namespace HWY_NAMESPACE
} // namespace Synth
} // namespace Steinberg
HWY_AFTER_NAMESPACE();

#endif
