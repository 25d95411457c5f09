// SPDX-License-Identifier: GPL-3.0-or-later
// The vector types, masks and per-lane helpers every lane component uses:
// eight voices' floats in one vector (two or eight vectors on narrower or
// scalar targets, processed as chunks of lanes), and four of their doubles.
//
// Included once per SIMD target (Highway's per-target include pattern).

#if defined(ZEMBREL_LANE_MATH_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef ZEMBREL_LANE_MATH_INL_H_
#undef ZEMBREL_LANE_MATH_INL_H_
#else
#define ZEMBREL_LANE_MATH_INL_H_
#endif

#include "hwy/highway.h"

#include "voicebank.h"

#include <cstdint>
#include <cstring>

HWY_BEFORE_NAMESPACE();
namespace Steinberg {
namespace Synth {
namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

using D = hn::CappedTag<float, 8>;
using DI = hn::RebindToSigned<D>;
// Doubles as many as one vector holds, up to a chunk of lanes; floats as many.
using DD = hn::CappedTag<double, 8>;
using DFD = hn::Rebind<float, DD>;
// Floats as many as one vector holds, up to two chunks of lanes: for work
// that spans whole samples, lane by lane, with nothing carried between them.
using DW = hn::CappedTag<float, 16>;
using VF = hn::Vec<D>;
using VI = hn::Vec<DI>;
using MF = hn::Mask<D>;
using VD = hn::Vec<DD>;
using MD = hn::Mask<DD>;

constexpr size_t laneCount = VoiceLaneState::lanes;

// Bits of a mask of the chunk (bit k = lane k of the chunk).
template <class DT> HWY_INLINE uint32_t maskBits(DT d, hn::Mask<DT> m)
{
  uint8_t bits[8] = {};
  hn::StoreMaskBits(d, m, bits);
  return bits[0];
}

// The mask of the lanes whose bit is set (bit k = lane k of the chunk).
template <class DT> HWY_INLINE hn::Mask<DT> maskOfBits(DT d, uint32_t bits)
{
  const uint8_t byte = static_cast<uint8_t>(bits);
  return hn::LoadMaskBits(d, &byte);
}

// The new value in the lanes being processed and the old one elsewhere; with
// every lane of the chunk processed (All) the new value without a select.
template <bool All, class V, class M> HWY_INLINE V pick(M active, V now, V old)
{
  if (All) return now;
  return hn::IfThenElse(hn::RebindMask(hn::DFromV<V>(), active), now, old);
}

// A stage field as a mask: lanes whose int32 field equals the stage.
template <class Stage> HWY_INLINE MF isStage(VI field, Stage stage)
{
  return hn::RebindMask(D(), hn::Eq(field, hn::Set(DI(), code(stage))));
}

// Applies fn(float) -> float to the lanes of m, leaving the others as they
// are in v: the library's own function where the lanes have no method
// proven to give its result. fn is a function of its argument alone: a lane
// whose argument is bit for bit an earlier lane's takes that lane's result
// (voices started together often share their filter's arguments).
template <class Fn> HWY_INLINE VF perLane(D d, MF m, VF v, Fn fn)
{
  const DI di;
  const uint32_t bits = maskBits(d, m);
  if (bits == 0) return v;
  alignas(32) float buf[laneCount];
  alignas(32) int32_t args[laneCount];
  hn::Store(v, d, buf);
  hn::Store(hn::BitCast(di, v), di, args);
  for (size_t k = 0; k < hn::Lanes(d); ++k) {
    if (!(bits & (1u << k))) continue;
    size_t same = k;
    for (size_t l = 0; l < k && same == k; ++l)
      if ((bits & (1u << l)) && args[l] == args[k]) same = l;
    buf[k] = same < k ? buf[same] : fn(buf[k]);
  }
  return hn::Load(d, buf);
}

// limitToRange and clampUnit of limiting.h.
HWY_INLINE VF limitToRangeV(D d, VF x, float low, float high)
{
  const VF lo = hn::Set(d, low);
  const VF hi = hn::Set(d, high);
  return hn::IfThenElse(hn::Ge(x, lo), hn::IfThenElse(hn::Lt(x, hi), x, hi), lo);
}

template <class DT> HWY_INLINE hn::Vec<DT> clampUnitV(DT d, hn::Vec<DT> x)
{
  const hn::Vec<DT> one = hn::Set(d, 1.0f);
  const hn::Vec<DT> minusOne = hn::Set(d, -1.0f);
  return hn::IfThenElse(hn::Lt(x, minusOne), minusOne, hn::IfThenElse(hn::Lt(x, one), x, one));
}

HWY_INLINE uint32_t floatBits(float x)
{
  uint32_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

} // namespace HWY_NAMESPACE
} // namespace Synth
} // namespace Steinberg
HWY_AFTER_NAMESPACE();

#endif
