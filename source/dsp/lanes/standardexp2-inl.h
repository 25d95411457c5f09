// SPDX-License-Identifier: GPL-3.0-or-later
// powf(2, x) as this system's C library computes it, a vector of up to eight
// float lanes at a time. For a base of 2 the library's powf takes log2 2 = 1
// exactly and ends in the same 2^x as its exp2f (a table of 2^(i/32) and a
// cubic in double precision) with the same limits: the two functions give the
// same float for every one of the 2^32 arguments, in both floating-point
// modes, and so does this one. The library's build with fused multiply-adds
// gives, in this algorithm, the plain build's results for every argument, so
// the products and sums are fused where the target has FMA and rounded apart
// where it has not: the same floats either way.
//
// The algorithm and its constants are those of the library's exp2f and powf,
// which come from Arm's optimized-routines and carry this notice:
// ====================================================
// Copyright (c) 2017-2019, Arm Limited.
// SPDX-License-Identifier: MIT OR Apache-2.0 WITH LLVM-exception
// ====================================================

#if defined(ZEMBREL_STANDARD_EXP2_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef ZEMBREL_STANDARD_EXP2_INL_H_
#undef ZEMBREL_STANDARD_EXP2_INL_H_
#else
#define ZEMBREL_STANDARD_EXP2_INL_H_
#endif

#include "hwy/highway.h"

#include <cmath>
#include <cstdint>

#ifndef ZEMBREL_STANDARD_EXP2_SHARED
#define ZEMBREL_STANDARD_EXP2_SHARED
namespace Steinberg {
namespace Synth {
namespace StandardExp2 {

// The representation of 2^(i/32) less i << 47, so that adding k << 47 for
// k = 32 m + i gives 2^(k/32).
alignas(64) inline constexpr uint64_t powersOfTwo[32] = {
    0x3ff0000000000000, 0x3fefd9b0d3158574, 0x3fefb5586cf9890f, 0x3fef9301d0125b51, 0x3fef72b83c7d517b,
    0x3fef54873168b9aa, 0x3fef387a6e756238, 0x3fef1e9df51fdee1, 0x3fef06fe0a31b715, 0x3feef1a7373aa9cb,
    0x3feedea64c123422, 0x3feece086061892d, 0x3feebfdad5362a27, 0x3feeb42b569d4f82, 0x3feeab07dd485429,
    0x3feea47eb03a5585, 0x3feea09e667f3bcd, 0x3fee9f75e8ec5f74, 0x3feea11473eb0187, 0x3feea589994cce13,
    0x3feeace5422aa0db, 0x3feeb737b0cdc5e5, 0x3feec49182a3f090, 0x3feed503b23e255d, 0x3feee89f995ad3ad,
    0x3feeff76f2fb5e47, 0x3fef199bdd85529c, 0x3fef3720dcef9069, 0x3fef5818dcfba487, 0x3fef7c97337b9b5f,
    0x3fefa4afa2a490da, 0x3fefd0765b6e4540,
};

} // namespace StandardExp2
} // namespace Synth
} // namespace Steinberg
#endif

HWY_BEFORE_NAMESPACE();
namespace Steinberg {
namespace Synth {
namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

namespace StandardExp2 {

// 2^x of float lanes x in [-150, 128] that fit one vector of doubles.
template <class DF> HWY_INLINE hn::Vec<DF> exp2InDouble(DF df, hn::Vec<DF> x)
{
  using VD = hn::Vec<hn::Rebind<double, DF>>;
  const hn::Rebind<double, DF> dd;
  const hn::RebindToUnsigned<decltype(dd)> du;
  const hn::RebindToSigned<decltype(dd)> di;
  const VD xd = hn::PromoteTo(dd, x);
  // x = k/32 + r with |r| <= 1/64: k in the low bits of xd + 1.5 2^47.
  const VD shift = hn::Set(dd, 0x1.8p+52 / 32);
  const VD shifted = hn::Add(xd, shift);
  const auto k = hn::BitCast(du, shifted);
  const VD r = hn::Sub(xd, hn::Sub(shifted, shift));
  const auto index = hn::BitCast(di, hn::And(k, hn::Set(du, 31)));
  auto entries = hn::Zero(du);
#if HWY_TARGET <= HWY_AVX3 && HWY_ARCH_X86
  if constexpr (hn::MaxLanes(dd) == 8) {
    // Eight lanes: the 32 entries are four vectors, picked by permutations
    // (a gather is slow on some CPUs).
    const uint64_t* table = ::Steinberg::Synth::StandardExp2::powersOfTwo;
    const __m512i i = index.raw;
    const __m512i low = _mm512_permutex2var_epi64(_mm512_load_si512(table), i, _mm512_load_si512(table + 8));
    const __m512i high = _mm512_permutex2var_epi64(_mm512_load_si512(table + 16), i, _mm512_load_si512(table + 24));
    entries.raw = _mm512_mask_blend_epi64(_mm512_test_epi64_mask(i, _mm512_set1_epi64(16)), low, high);
  } else
#endif
  {
    entries = hn::GatherIndex(du, ::Steinberg::Synth::StandardExp2::powersOfTwo, index);
  }
  const auto t = hn::Add(entries, hn::ShiftLeft<47>(k));
  const VD s = hn::BitCast(dd, t);
  // 2^r ~ C0 r^3 + C1 r^2 + C2 r + 1
  const VD z = hn::MulAdd(hn::Set(dd, 0x1.c6af84b912394p-5), r, hn::Set(dd, 0x1.ebfce50fac4f3p-3));
  const VD r2 = hn::Mul(r, r);
  const VD y = hn::MulAdd(z, r2, hn::MulAdd(hn::Set(dd, 0x1.62e42ff0c52d6p-1), r, hn::Set(dd, 1.0)));
  return hn::DemoteTo(df, hn::Mul(y, s));
}

} // namespace StandardExp2

// powf(2, x) of every lane.
template <class DF> HWY_INLINE hn::Vec<DF> standardExp2(DF d, hn::Vec<DF> x)
{
  using VF = hn::Vec<DF>;
  // From 128 on the result overflows and from -150 down it is 0 (below -149
  // the library returns a product that rounds as the polynomial's result
  // does); keep the table index and the exponent in range there.
  const VF clamped = hn::Min(hn::Max(x, hn::Set(d, -150.0f)), hn::Set(d, 128.0f));
  VF result;
#if HWY_TARGET == HWY_SCALAR
  // One lane.
  result = StandardExp2::exp2InDouble(d, clamped);
#else
  if constexpr (hn::MaxLanes(DF()) <= hn::MaxLanes(hn::ScalableTag<double>())) {
    // As many as fit one vector of doubles.
    result = StandardExp2::exp2InDouble(d, clamped);
  } else {
    const hn::Half<DF> dh;
    result = hn::Combine(d, StandardExp2::exp2InDouble(dh, hn::UpperHalf(dh, clamped)),
                         StandardExp2::exp2InDouble(dh, hn::LowerHalf(dh, clamped)));
  }
#endif
  result = hn::IfThenElse(hn::Ge(x, hn::Set(d, 128.0f)), hn::Set(d, HUGE_VALF), result);
  result = hn::IfThenZeroElse(hn::Le(x, hn::Set(d, -150.0f)), result);
  // Not-a-number: the library's x + x.
  return hn::IfThenElse(hn::IsNaN(x), hn::Add(x, x), result);
}

} // namespace HWY_NAMESPACE
} // namespace Synth
} // namespace Steinberg
HWY_AFTER_NAMESPACE();

#endif
