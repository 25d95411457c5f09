// SPDX-License-Identifier: GPL-3.0-or-later
// sinf and cosf as this system's C library computes them, a vector of up to
// eight float lanes at a time: the library's own algorithm (a range reduction
// by pi/2 and two polynomials, all in double precision) with its operations in
// its own order, so that every lane gives the library's result bit for bit,
// flush-to-zero or not. The library's sincosf gives the same two floats.
//
// The library on x86-64 is built twice and picks one build at load time by
// CPU feature: a plain one, and one for CPUs with FMA and AVX2 (Debian 12's
// glibc 2.36 calls __sinf_fma, __cosf_fma and __sincosf_fma there) in which
// the compiler fused every product whose only use is a sum into a fused
// multiply-add. Over all 2^32 floats the two differ in 12 of sinf's results
// and 22 of cosf's, all for arguments from 17 to 117 in magnitude (table
// below), in both floating-point modes. The plain form (kFused false)
// reproduces the first build and the fused form (kFused true) the second,
// each for every float. On a target without FMA instructions the fused form
// is the plain one corrected at those arguments (the tests compare both
// forms with the library over all floats on every target). librarymath.h
// finds which form matches the library when the lanes first use it.
//
// Arguments of magnitude 120 and more are reduced lane by lane in integer
// arithmetic (the library's own reduction); they never occur in the voices.
//
// The algorithm and its constants are those of the library's sinf and cosf,
// which come from Arm's optimized-routines and carry this notice:
// ====================================================
// Copyright (c) 2018-2024, Arm Limited.
// SPDX-License-Identifier: MIT OR Apache-2.0 WITH LLVM-exception
// ====================================================

#if defined(ZEMBREL_STANDARD_SINCOS_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef ZEMBREL_STANDARD_SINCOS_INL_H_
#undef ZEMBREL_STANDARD_SINCOS_INL_H_
#else
#define ZEMBREL_STANDARD_SINCOS_INL_H_
#endif

#include "hwy/highway.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>

#ifndef ZEMBREL_STANDARD_SINCOS_SHARED
#define ZEMBREL_STANDARD_SINCOS_SHARED
namespace Steinberg {
namespace Synth {
namespace StandardSinCos {

// 4/pi to 192 bits; entry i holds bits 8i to 8i + 31, so that three loads at
// a stride of four give 96 bits starting at any multiple of 8.
inline constexpr uint32_t inversePiOver4[24] = {
    0xa2,       0xa2f9,     0xa2f983,   0xa2f9836e, 0xf9836e4e, 0x836e4e44, 0x6e4e4415, 0x4e441529,
    0x441529fc, 0x1529fc27, 0x29fc2757, 0xfc2757d1, 0x2757d1f5, 0x57d1f534, 0xd1f534dd, 0xf534ddc0,
    0x34ddc0db, 0xddc0db62, 0xc0db6295, 0xdb629599, 0x6295993c, 0x95993c43, 0x993c4390, 0x3c439041,
};

// |bits| (a float's representation, at least 120 in magnitude) reduced by
// multiples of pi/2 in 2.62-bit fixed point from a 32 x 96-bit product: the
// remainder in [-pi/4, pi/4] as a double and the quadrant in *quadrant. The
// sign of the float is ignored.
inline double reduceLarge(uint32_t bits, int32_t* quadrant)
{
  const uint32_t* table = &inversePiOver4[(bits >> 26) & 15];
  const int shift = (bits >> 23) & 7;
  const uint32_t mantissa = ((bits & 0xffffff) | 0x800000) << shift;
  uint64_t product = static_cast<uint32_t>(mantissa * table[0]);
  const uint64_t middle = static_cast<uint64_t>(mantissa) * table[4];
  const uint64_t low = static_cast<uint64_t>(mantissa) * table[8];
  product = (low >> 32) | (product << 32);
  product += middle;
  const uint64_t n = (product + (1ull << 61)) >> 62;
  product -= n << 62;
  *quadrant = static_cast<int32_t>(n);
  // 2 pi 2^-64
  return static_cast<double>(static_cast<int64_t>(product)) * 0x1.921FB54442D18p-62;
}

// Where the fused form gives another float than the plain form: every such
// positive argument among all 2^32 floats (the same with and without
// flush-to-zero), with the fused form's float. All lie from 17.28 to 116.3.
struct FusedResult {
  uint32_t argument;
  uint32_t result;
};
inline constexpr FusedResult fusedSines[] = {
    {0x4255b0a9, 0xbc7d08a9}, {0x42a35c07, 0xbadaa3b4}, {0x42a35d44, 0x3a44b889},
    {0x42a97360, 0x3dc7b08a}, {0x42cf5854, 0x382ee64e}, {0x42e87a55, 0xb5d2257c},
};
inline constexpr FusedResult fusedCosines[] = {
    {0x418a3adb, 0xb7b4f770}, {0x418a3adc, 0xb7a4f770}, {0x418a3add, 0xb794f770}, {0x418a3ade, 0xb784f770},
    {0x41bc76d9, 0xbb803f6b}, {0x4202eb4b, 0x3e821ce2}, {0x42687a55, 0xb552257c}, {0x4280ce28, 0x34fdd672},
    {0x42870e40, 0xbc866cc4}, {0x42c55faa, 0xbe8a34d1}, {0x42d8d23e, 0xbcd25ea8},
};
inline constexpr int32_t fusedDiffersFrom = 0x418a3adb;
inline constexpr int32_t fusedDiffersTo = 0x42e87a55;

} // namespace StandardSinCos
} // namespace Synth
} // namespace Steinberg
#endif

HWY_BEFORE_NAMESPACE();
namespace Steinberg {
namespace Synth {
namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

namespace StandardSinCos {

// a b + c: rounded twice (plain) or once (fused, on targets with FMA).
template <bool kFused, class DD> HWY_INLINE hn::Vec<DD> mulAdd(DD /* dd */, hn::Vec<DD> a, hn::Vec<DD> b, hn::Vec<DD> c)
{
  static_assert(!kFused || HWY_NATIVE_FMA, "no fused multiply-add on this target");
  if constexpr (kFused)
    return hn::MulAdd(a, b, c);
  else
    return hn::Add(hn::Mul(a, b), c);
}

// c - a b: rounded twice (plain) or once (fused, on targets with FMA).
template <bool kFused, class DD>
HWY_INLINE hn::Vec<DD> negMulAdd(DD /* dd */, hn::Vec<DD> a, hn::Vec<DD> b, hn::Vec<DD> c)
{
  static_assert(!kFused || HWY_NATIVE_FMA, "no fused multiply-add on this target");
  if constexpr (kFused)
    return hn::NegMulAdd(a, b, c);
  else
    return hn::Sub(c, hn::Mul(a, b));
}

// The fused form on a target without FMA: the plain form's floats, and the
// fused form's at the arguments where the two differ.
template <bool kCos, class DF> HWY_INLINE hn::Vec<DF> fusedFromPlain(DF d, hn::Vec<DF> y, hn::Vec<DF> plain)
{
  namespace shared = ::Steinberg::Synth::StandardSinCos;
  const hn::RebindToSigned<DF> di;
  const auto magnitude = hn::And(hn::BitCast(di, y), hn::Set(di, 0x7fffffff));
  const auto inRange = hn::And(hn::Gt(magnitude, hn::Set(di, shared::fusedDiffersFrom - 1)),
                               hn::Lt(magnitude, hn::Set(di, shared::fusedDiffersTo + 1)));
  if (hn::AllFalse(di, inRange)) return plain;
  const hn::RebindToUnsigned<DF> du;
  alignas(64) uint32_t args[hn::MaxLanes(d)];
  alignas(64) uint32_t out[hn::MaxLanes(d)];
  hn::Store(hn::BitCast(du, y), du, args);
  hn::Store(hn::BitCast(du, plain), du, out);
  const shared::FusedResult* table = kCos ? shared::fusedCosines : shared::fusedSines;
  const size_t entries = kCos ? std::size(shared::fusedCosines) : std::size(shared::fusedSines);
  for (size_t k = 0; k < hn::Lanes(d); ++k) {
    const uint32_t m = args[k] & 0x7fffffffu;
    for (size_t e = 0; e < entries; ++e)
      // The sine is odd, the cosine even.
      if (table[e].argument == m) out[k] = kCos ? table[e].result : table[e].result ^ (args[k] & 0x80000000u);
  }
  return hn::BitCast(d, hn::Load(du, out));
}

// The remainder of x in [-pi/4, pi/4] and its quadrant, for the sine and
// the cosine of the same argument.
template <class DD> struct Reduced {
  hn::Vec<DD> x;
  // Quadrant in the low bits: bit 0 chooses the cosine polynomial, bit 1
  // negates. The cosine's is the sine's plus one.
  hn::Vec<hn::RebindToSigned<DD>> sinQuadrant;
  hn::Vec<hn::RebindToSigned<DD>> cosQuadrant;
};

// Reduction of the float lanes y (promoted to double in x, their float
// representations in bits) by the nearest multiple of pi/2: one step for
// |y| < 120 (below 0.75 the quadrant is 0 and the remainder y itself, as in
// the library's first case), the integer reduction for the lanes of large.
template <bool kFused, class DD, class DU32>
HWY_INLINE Reduced<DD> reduce(DD dd, hn::Vec<DD> x, DU32 du32, hn::Vec<DU32> bits, bool anyLarge)
{
  using VD = hn::Vec<DD>;
  const hn::RebindToSigned<DD> di;
  // The library's quadrant n = ((int32_t) r + 2^23) >> 24 for r = x 2/pi 2^24
  // is floor(t 2^-24 + 1/2) for t = trunc r, an integer below 2^31: the
  // nearest integer to t 2^-24 + 2^-25 (exact, and never halfway), which
  // adding 1.5 2^52 rounds to and leaves in the low bits, two's complement.
  const VD magic = hn::Set(dd, 0x1.8p52);
  const VD t = hn::Trunc(hn::Mul(x, hn::Set(dd, 0x1.45F306DC9C883p+23)));
  const VD shifted = hn::Add(hn::Add(hn::Mul(t, hn::Set(dd, 0x1p-24)), hn::Set(dd, 0x1p-25)), magic);
  const VD n = hn::Sub(shifted, magic);
  Reduced<DD> out;
  // pi/2
  out.x = negMulAdd<kFused>(dd, n, hn::Set(dd, 0x1.921FB54442D18p0), x);
  out.sinQuadrant = hn::BitCast(di, shifted);
  out.cosQuadrant = hn::Add(out.sinQuadrant, hn::Set(di, 1));
  if (anyLarge) {
    constexpr size_t maxLanes = hn::MaxLanes(dd);
    alignas(64) uint32_t lanes[maxLanes];
    alignas(64) double xs[maxLanes];
    alignas(64) int64_t sinQ[maxLanes];
    alignas(64) int64_t cosQ[maxLanes];
    hn::StoreU(bits, du32, lanes);
    hn::Store(out.x, dd, xs);
    hn::Store(out.sinQuadrant, di, sinQ);
    hn::Store(out.cosQuadrant, di, cosQ);
    for (size_t k = 0; k < hn::Lanes(dd); ++k) {
      const uint32_t b = lanes[k];
      const uint32_t top = (b >> 20) & 0x7ff;
      if (top < 0x42f || top >= 0x7f8) continue;
      int32_t quadrant;
      xs[k] = ::Steinberg::Synth::StandardSinCos::reduceLarge(b, &quadrant);
      // The reduction is of |y|: the sine of a negative y is negated.
      sinQ[k] = quadrant ^ static_cast<int32_t>((b >> 31) << 1);
      cosQ[k] = quadrant + 1;
    }
    out.x = hn::Load(dd, xs);
    out.sinQuadrant = hn::Load(di, sinQ);
    out.cosQuadrant = hn::Load(di, cosQ);
  }
  return out;
}

// The library's sine polynomial of the remainder x (x2 = x x).
template <bool kFused, class DD> HWY_INLINE hn::Vec<DD> sinePolynomial(DD dd, hn::Vec<DD> x, hn::Vec<DD> x2)
{
  using VD = hn::Vec<DD>;
  const VD x3 = hn::Mul(x, x2);
  const VD s1 = mulAdd<kFused>(dd, x2, hn::Set(dd, -0x1.994eb3774cf24p-13), hn::Set(dd, 0x1.1107605230bc4p-7));
  const VD x7 = hn::Mul(x3, x2);
  const VD s = mulAdd<kFused>(dd, x3, hn::Set(dd, -0x1.555545995a603p-3), x);
  return mulAdd<kFused>(dd, x7, s1, s);
}

// The library's cosine polynomial.
template <bool kFused, class DD> HWY_INLINE hn::Vec<DD> cosinePolynomial(DD dd, hn::Vec<DD> x2)
{
  using VD = hn::Vec<DD>;
  const VD x4 = hn::Mul(x2, x2);
  const VD c2 = mulAdd<kFused>(dd, x2, hn::Set(dd, 0x1.99343027bf8c3p-16), hn::Set(dd, -0x1.6c087e89a359dp-10));
  const VD c1 = mulAdd<kFused>(dd, x2, hn::Set(dd, -0x1.ffffffd0c621cp-2), hn::Set(dd, 1.0));
  const VD x6 = hn::Mul(x4, x2);
  const VD c = mulAdd<kFused>(dd, x4, hn::Set(dd, 0x1.55553e1068f19p-5), c1);
  return mulAdd<kFused>(dd, x6, c2, c);
}

// The sign of quadrant (bit 1) applied to value. The library evaluates the
// sine polynomial at -x and the cosine polynomial with negated coefficients
// instead of negating the result; both polynomials are odd or even in every
// operation, so the results are the same.
template <class DD>
HWY_INLINE hn::Vec<DD> withQuadrantSign(DD dd, hn::Vec<DD> value, hn::Vec<hn::RebindToSigned<DD>> quadrant)
{
  const hn::RebindToSigned<DD> di;
  const auto sign = hn::And(hn::ShiftLeft<62>(quadrant), hn::Set(di, static_cast<int64_t>(1ull << 63)));
  return hn::Xor(value, hn::BitCast(dd, sign));
}

// sin x (bit 0 of quadrant clear) or cos x (set) of the remainder x, negated
// where bit 1 of quadrant is set.
template <class DD>
HWY_INLINE hn::Vec<DD> inQuadrant(DD dd, hn::Vec<DD> sine, hn::Vec<DD> cosine, hn::Vec<hn::RebindToSigned<DD>> quadrant)
{
  const hn::RebindToSigned<DD> di;
  const auto odd = hn::RebindMask(dd, hn::Ne(hn::And(quadrant, hn::Set(di, 1)), hn::Zero(di)));
  return withQuadrantSign(dd, hn::IfThenElse(odd, cosine, sine), quadrant);
}

// Sine and cosine of the float lanes of y, which fit one vector of doubles
// (half of the caller's lanes, or all of one lane).
template <bool kSin, bool kCos, bool kFused, class DF>
HWY_INLINE void halfSinCos(DF df, hn::Vec<DF> y, bool anyLarge, hn::Vec<DF>* sinOut, hn::Vec<DF>* cosOut)
{
  const hn::Rebind<double, DF> dd;
  const hn::RebindToUnsigned<DF> du;
  const Reduced<hn::Rebind<double, DF>> r = reduce<kFused>(dd, hn::PromoteTo(dd, y), du, hn::BitCast(du, y), anyLarge);
  const auto x2 = hn::Mul(r.x, r.x);
#if HWY_TARGET == HWY_SCALAR
  // One lane: only the polynomial its quadrant needs.
  if constexpr (kSin != kCos) {
    const auto quadrant = kSin ? r.sinQuadrant : r.cosQuadrant;
    const auto value =
        (hn::GetLane(quadrant) & 1) ? cosinePolynomial<kFused>(dd, x2) : sinePolynomial<kFused>(dd, r.x, x2);
    *(kSin ? sinOut : cosOut) = hn::DemoteTo(df, withQuadrantSign(dd, value, quadrant));
    return;
  }
#endif
  const auto sine = sinePolynomial<kFused>(dd, r.x, x2);
  const auto cosine = cosinePolynomial<kFused>(dd, x2);
  if constexpr (kSin) *sinOut = hn::DemoteTo(df, inQuadrant(dd, sine, cosine, r.sinQuadrant));
  if constexpr (kCos) *cosOut = hn::DemoteTo(df, inQuadrant(dd, sine, cosine, r.cosQuadrant));
}

template <bool kSin, bool kCos, bool kFused, class DF>
HWY_INLINE void sinCos(DF d, hn::Vec<DF> y, hn::Vec<DF>* sinOut, hn::Vec<DF>* cosOut)
{
  using VF = hn::Vec<DF>;
  const hn::RebindToUnsigned<DF> du;
  using VU = hn::Vec<decltype(du)>;
  const VU top = hn::And(hn::ShiftRight<20>(hn::BitCast(du, y)), hn::Set(du, 0x7ff));
  // Top 12 bits of |y| below those of 2^-12, of 120, of infinity.
  const auto tiny = hn::RebindMask(d, hn::Lt(top, hn::Set(du, 0x398)));
  const auto oneStep = hn::RebindMask(d, hn::Lt(top, hn::Set(du, 0x42f)));
  const auto finite = hn::RebindMask(d, hn::Lt(top, hn::Set(du, 0x7f8)));
  const bool anyLarge = !hn::AllFalse(d, hn::AndNot(oneStep, finite));
  constexpr bool kFuseHere = kFused && HWY_NATIVE_FMA;
  VF s, c;
#if HWY_TARGET == HWY_SCALAR
  // One lane.
  halfSinCos<kSin, kCos, kFuseHere>(d, y, anyLarge, &s, &c);
#else
  if constexpr (hn::MaxLanes(DF()) <= hn::MaxLanes(hn::ScalableTag<double>())) {
    // As many as fit one vector of doubles.
    halfSinCos<kSin, kCos, kFuseHere>(d, y, anyLarge, &s, &c);
  } else {
    const hn::Half<DF> dh;
    hn::Vec<decltype(dh)> sLow, sHigh, cLow, cHigh;
    halfSinCos<kSin, kCos, kFuseHere>(dh, hn::LowerHalf(dh, y), anyLarge, &sLow, &cLow);
    halfSinCos<kSin, kCos, kFuseHere>(dh, hn::UpperHalf(dh, y), anyLarge, &sHigh, &cHigh);
    if constexpr (kSin) s = hn::Combine(d, sHigh, sLow);
    if constexpr (kCos) c = hn::Combine(d, cHigh, cLow);
  }
#endif
  if constexpr (kFused && !kFuseHere) {
    if constexpr (kSin) s = fusedFromPlain<false>(d, y, s);
    if constexpr (kCos) c = fusedFromPlain<true>(d, y, c);
  }
  // Not finite: not-a-number, as the library's y - y.
  const VF invalid = hn::Sub(y, y);
  if constexpr (kSin) *sinOut = hn::IfThenElse(finite, hn::IfThenElse(tiny, y, s), invalid);
  if constexpr (kCos) *cosOut = hn::IfThenElse(finite, hn::IfThenElse(tiny, hn::Set(d, 1.0f), c), invalid);
}

} // namespace StandardSinCos

// sinf of every lane: the plain form, or the fused one (fused true).
template <class DF> HWY_INLINE hn::Vec<DF> standardSin(DF d, hn::Vec<DF> x, bool fused)
{
  hn::Vec<DF> s;
  if (fused)
    StandardSinCos::sinCos<true, false, true>(d, x, &s, nullptr);
  else
    StandardSinCos::sinCos<true, false, false>(d, x, &s, nullptr);
  return s;
}

// cosf of every lane: the plain form, or the fused one (fused true).
template <class DF> HWY_INLINE hn::Vec<DF> standardCos(DF d, hn::Vec<DF> x, bool fused)
{
  hn::Vec<DF> c;
  if (fused)
    StandardSinCos::sinCos<false, true, true>(d, x, nullptr, &c);
  else
    StandardSinCos::sinCos<false, true, false>(d, x, nullptr, &c);
  return c;
}

// sinf and cosf of every lane, as the library's sincosf gives them (its sine
// and cosine are its sinf's and cosf's), for the cost of little more than one:
// the reduction and both polynomials are shared.
template <class DF>
HWY_INLINE void standardSinCos(DF d, hn::Vec<DF> x, bool fused, hn::Vec<DF>* sinOut, hn::Vec<DF>* cosOut)
{
  if (fused)
    StandardSinCos::sinCos<true, true, true>(d, x, sinOut, cosOut);
  else
    StandardSinCos::sinCos<true, true, false>(d, x, sinOut, cosOut);
}

} // namespace HWY_NAMESPACE
} // namespace Synth
} // namespace Steinberg
HWY_AFTER_NAMESPACE();

#endif
