// SPDX-License-Identifier: GPL-3.0-or-later
// tanhf and sinhf as this system's C library computes them, eight lanes at a
// time: the library's own float operations in its own order (the classic
// expm1f-based algorithms, which the library builds without fused
// multiply-add), so every lane gives the library's result bit for bit,
// flush-to-zero or not. Lanes outside the range the ports cover call the
// library. A build on another C library may compute these otherwise: the bank
// checks each against the library when it is first built
// (VoiceBank::tanhInLanesMatchesLibrary, sinhInLanesMatchesLibrary) and calls
// the library per lane if they differ anywhere.
//
// Included by voicebankprocess.cpp once per SIMD target.
//
// The algorithms and their constants are those of the library's tanhf, sinhf
// and expm1f, which carry this notice:
// ====================================================
// Copyright (C) 1993 by Sun Microsystems, Inc. All rights reserved.
//
// Developed at SunPro, a Sun Microsystems, Inc. business.
// Permission to use, copy, modify, and distribute this
// software is freely granted, provided that this notice
// is preserved.
// ====================================================

#if defined(ZEMBREL_STANDARD_HYPERBOLIC_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef ZEMBREL_STANDARD_HYPERBOLIC_INL_H_
#undef ZEMBREL_STANDARD_HYPERBOLIC_INL_H_
#else
#define ZEMBREL_STANDARD_HYPERBOLIC_INL_H_
#endif

#include "hwy/highway.h"

#include <cmath>

HWY_BEFORE_NAMESPACE();
namespace Steinberg {
namespace Synth {
namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

// The arguments an expm1f call is known to take, so that the branches no
// lane can take are left out: any finite one below 88.7 in magnitude;
// tanhf's, -2|t| for |t| < 1 or 2|t| from 2 to 44 (k is never 1, and only
// negative arguments lie near ln2); sinhf's, |t| below 22 (k from 0 to 32).
enum class Expm1Arguments { any, ofTanh, ofSinh };

// expm1f of every lane, for arguments of the given kind.
template <Expm1Arguments Kind = Expm1Arguments::any, class DF> HWY_INLINE hn::Vec<DF> standardExpm1(DF d, hn::Vec<DF> x)
{
  constexpr bool mayBeNegative = Kind != Expm1Arguments::ofSinh;
  constexpr bool mayReachMinusOne = Kind == Expm1Arguments::any;
  constexpr bool mayBePlusOne = Kind != Expm1Arguments::ofTanh;
  constexpr bool nearLn2MayBePositive = Kind != Expm1Arguments::ofTanh;
  constexpr bool mayBeFar = Kind != Expm1Arguments::ofSinh;
  using VF = hn::Vec<DF>;
  const hn::RebindToSigned<DF> di;
  using VI = hn::Vec<decltype(di)>;
  const VF one = hn::Set(d, 1.0f);
  const VF half = hn::Set(d, 0.5f);
  const VF ln2Hi = hn::Set(d, 6.9313812256e-01f);
  const VF ln2Lo = hn::Set(d, 9.0580006145e-06f);
  const VF invLn2 = hn::Set(d, 1.4426950216e+00f);

  const VI bits = hn::BitCast(di, x);
  const VI hx = hn::And(bits, hn::Set(di, 0x7fffffff));
  const auto negative = hn::RebindMask(d, hn::Lt(bits, hn::Zero(di)));
  // x < -27 ln2: -1.
  const auto minusOne = hn::And(negative, hn::RebindMask(d, hn::Not(hn::Lt(hx, hn::Set(di, 0x4195b844)))));
  // |x| > ln2 / 2: reduced by k ln2; below 1.5 ln2 with k = +-1.
  const auto reduced = hn::RebindMask(d, hn::Gt(hx, hn::Set(di, 0x3eb17218)));
  const auto nearLn2 = hn::And(reduced, hn::RebindMask(d, hn::Lt(hx, hn::Set(di, 0x3F851592))));
  // |x| < 2^-25: x itself.
  const auto tinyArgument = hn::RebindMask(d, hn::Lt(hx, hn::Set(di, 0x33000000)));

  const VF halfWithSign = !mayBeNegative ? half : hn::IfThenElse(negative, hn::Neg(half), half);
  const VI kGeneral = hn::ConvertTo(di, hn::Add(hn::Mul(invLn2, x), halfWithSign));
  const VF tk = hn::ConvertTo(d, kGeneral);
  const VF hiGeneral = hn::Sub(x, hn::Mul(tk, ln2Hi));
  const VF loGeneral = hn::Mul(tk, ln2Lo);
  // Near ln2 the sign alone sets k.
  VF hiNear, loNear;
  VI kNear;
  if constexpr (!mayBeNegative) {
    hiNear = hn::Sub(x, ln2Hi);
    loNear = ln2Lo;
    kNear = hn::Set(di, 1);
  } else if constexpr (!nearLn2MayBePositive) {
    hiNear = hn::Add(x, ln2Hi);
    loNear = hn::Neg(ln2Lo);
    kNear = hn::Set(di, -1);
  } else {
    hiNear = hn::IfThenElse(negative, hn::Add(x, ln2Hi), hn::Sub(x, ln2Hi));
    loNear = hn::IfThenElse(negative, hn::Neg(ln2Lo), ln2Lo);
    kNear = hn::IfThenElse(hn::RebindMask(di, negative), hn::Set(di, -1), hn::Set(di, 1));
  }
  const VF hi = hn::IfThenElse(nearLn2, hiNear, hiGeneral);
  const VF lo = hn::IfThenElse(nearLn2, loNear, loGeneral);
  const VI k =
      hn::IfThenElseZero(hn::RebindMask(di, reduced), hn::IfThenElse(hn::RebindMask(di, nearLn2), kNear, kGeneral));
  const VF xr = hn::IfThenElse(reduced, hn::Sub(hi, lo), x);
  const VF c = hn::Sub(hn::Sub(hi, xr), lo);

  // x is now in the primary range.
  const VF hfx = hn::Mul(half, xr);
  const VF hxs = hn::Mul(xr, hfx);
  const VF q = hn::Add(hn::Set(d, 4.0082177293e-06f), hn::Mul(hxs, hn::Set(d, -2.0109921195e-07f)));
  const VF q3 = hn::Add(hn::Set(d, -7.9365076090e-05f), hn::Mul(hxs, q));
  const VF q2 = hn::Add(hn::Set(d, 1.5873016091e-03f), hn::Mul(hxs, q3));
  const VF q1 = hn::Add(hn::Set(d, -3.3333335072e-02f), hn::Mul(hxs, q2));
  const VF r1 = hn::Add(one, hn::Mul(hxs, q1));
  const VF t = hn::Sub(hn::Set(d, 3.0f), hn::Mul(r1, hfx));
  const VF e = hn::Mul(hxs, hn::Div(hn::Sub(r1, t), hn::Sub(hn::Set(d, 6.0f), hn::Mul(xr, t))));

  // k == 0
  const VF result0 = hn::Sub(xr, hn::Sub(hn::Mul(xr, e), hxs));
  const VF ek = hn::Sub(hn::Sub(hn::Mul(xr, hn::Sub(e, c)), c), hxs);
  const VI exponentStep = hn::ShiftLeft<23>(k);
  auto scaled = [&](VF y) { return hn::BitCast(d, hn::Add(hn::BitCast(di, y), exponentStep)); };
  // 2 <= k < 23: t = 1 - 2^-k
  const VI lowShift = hn::Min(hn::Max(k, hn::Zero(di)), hn::Set(di, 31));
  const VF tBelow = hn::BitCast(d, hn::Sub(hn::Set(di, 0x3f800000), hn::Shr(hn::Set(di, 0x1000000), lowShift)));
  const VF resultLow = scaled(hn::Sub(tBelow, hn::Sub(ek, xr)));
  // 23 <= k <= 56: t = 2^-k
  const VF tHigh = hn::BitCast(d, hn::ShiftLeft<23>(hn::Sub(hn::Set(di, 0x7f), k)));
  const VF resultHigh = scaled(hn::Add(hn::Sub(xr, hn::Add(ek, tHigh)), one));

  const auto kIs = [&](int32_t value) { return hn::RebindMask(d, hn::Eq(k, hn::Set(di, value))); };
  const auto low = hn::RebindMask(d, hn::Lt(k, hn::Set(di, 23)));
  VF result = hn::IfThenElse(low, resultLow, resultHigh);
  if constexpr (mayBeFar) {
    // k <= -2 or k > 56
    const VF resultFar = hn::Sub(scaled(hn::Sub(one, hn::Sub(ek, xr))), one);
    const auto far = hn::RebindMask(d, hn::Or(hn::Lt(k, hn::Set(di, -1)), hn::Gt(k, hn::Set(di, 56))));
    result = hn::IfThenElse(far, resultFar, result);
  }
  if constexpr (mayBePlusOne) {
    const VF resultPlus1 =
        hn::IfThenElse(hn::Lt(xr, hn::Set(d, -0.25f)), hn::Mul(hn::Set(d, -2.0f), hn::Sub(ek, hn::Add(xr, half))),
                       hn::Add(one, hn::Mul(hn::Set(d, 2.0f), hn::Sub(xr, ek))));
    result = hn::IfThenElse(kIs(1), resultPlus1, result);
  }
  if constexpr (mayBeNegative) {
    // k == -1
    const VF resultMinus1 = hn::Sub(hn::Mul(half, hn::Sub(xr, ek)), half);
    result = hn::IfThenElse(kIs(-1), resultMinus1, result);
  }
  result = hn::IfThenElse(kIs(0), result0, result);
  result = hn::IfThenElse(hn::AndNot(reduced, tinyArgument), x, result);
  if constexpr (!mayReachMinusOne) return result;
  return hn::IfThenElse(minusOne, hn::Sub(hn::Set(d, 1.0e-30f), one), result);
}

// tanhf of every lane.
template <class DF> HWY_INLINE hn::Vec<DF> standardTanh(DF d, hn::Vec<DF> x)
{
  using VF = hn::Vec<DF>;
  const hn::RebindToSigned<DF> di;
  using VI = hn::Vec<decltype(di)>;
  const VF one = hn::Set(d, 1.0f);
  const VF two = hn::Set(d, 2.0f);
  const VI jx = hn::BitCast(di, x);
  const VI ix = hn::And(jx, hn::Set(di, 0x7fffffff));
  const auto ge1 = hn::RebindMask(d, hn::Not(hn::Lt(ix, hn::Set(di, 0x3f800000))));
  const VF ax = hn::Abs(x);
  const VF arg = hn::IfThenElse(ge1, hn::Mul(two, ax), hn::Mul(hn::Set(d, -2.0f), ax));
  // Arguments of 22 and more give +-1: keep them out of expm1's range.
  const auto big = hn::RebindMask(d, hn::Not(hn::Lt(ix, hn::Set(di, 0x41b00000))));
  // (2 stands in for the arguments from 22 on, whose result is not used.)
  const VF tv = standardExpm1<Expm1Arguments::ofTanh>(d, hn::IfThenElse(big, two, arg));
  // 1 - 2 / (t + 2) from 1 on, -t / (t + 2) below: one division serves both,
  // each lane dividing what its own branch divides.
  const VF quotient = hn::Div(hn::IfThenElse(ge1, two, hn::Neg(tv)), hn::Add(tv, two));
  const VF z = hn::IfThenElse(ge1, hn::Sub(one, quotient), quotient);
  VF result = hn::IfThenElse(big, hn::Sub(one, hn::Set(d, 1.0e-30f)), z);
  result = hn::IfThenElse(hn::RebindMask(d, hn::Lt(jx, hn::Zero(di))), hn::Neg(result), result);
  // |x| < 2^-55 (and 0): x (1 + x).
  const auto small = hn::RebindMask(d, hn::Lt(ix, hn::Set(di, 0x24000000)));
  result = hn::IfThenElse(small, hn::Mul(x, hn::Add(one, x)), result);
  result = hn::IfThenElse(hn::RebindMask(d, hn::Eq(ix, hn::Zero(di))), x, result);
  // Not finite: the library itself.
  const auto special = hn::RebindMask(d, hn::Not(hn::Lt(ix, hn::Set(di, 0x7f800000))));
  if (!hn::AllFalse(d, special)) {
    alignas(64) float args[hn::MaxLanes(d)];
    alignas(64) float out[hn::MaxLanes(d)];
    hn::Store(x, d, args);
    hn::Store(result, d, out);
    for (size_t lane = 0; lane < hn::Lanes(d); ++lane)
      if (!std::isfinite(args[lane])) out[lane] = std::tanh(args[lane]);
    result = hn::Load(d, out);
  }
  return result;
}

// sinhf of every lane.
template <class DF> HWY_INLINE hn::Vec<DF> standardSinh(DF d, hn::Vec<DF> x)
{
  using VF = hn::Vec<DF>;
  const hn::RebindToSigned<DF> di;
  using VI = hn::Vec<decltype(di)>;
  const VF one = hn::Set(d, 1.0f);
  const VI jx = hn::BitCast(di, x);
  const VI ix = hn::And(jx, hn::Set(di, 0x7fffffff));
  const VF h = hn::IfThenElse(hn::RebindMask(d, hn::Lt(jx, hn::Zero(di))), hn::Set(d, -0.5f), hn::Set(d, 0.5f));
  // |x| < 22: +-0.5 (E + E / (E + 1)) with E = expm1(|x|), below 1 in a form
  // that keeps its precision.
  const auto inRange = hn::RebindMask(d, hn::Lt(ix, hn::Set(di, 0x41b00000)));
  const VF t = standardExpm1<Expm1Arguments::ofSinh>(d, hn::IfThenElse(inRange, hn::Abs(x), one));
  // Below 1 E^2 / (E + 1), else E / (E + 1): one division serves both.
  const auto belowOneArgument = hn::RebindMask(d, hn::Lt(ix, hn::Set(di, 0x3f800000)));
  const VF quotient = hn::Div(hn::IfThenElse(belowOneArgument, hn::Mul(t, t), t), hn::Add(t, one));
  const VF belowOne = hn::Mul(h, hn::Sub(hn::Mul(hn::Set(d, 2.0f), t), quotient));
  const VF aboveOne = hn::Mul(h, hn::Add(t, quotient));
  VF result = hn::IfThenElse(belowOneArgument, belowOne, aboveOne);
  // |x| < 2^-28: x itself.
  result = hn::IfThenElse(hn::RebindMask(d, hn::Lt(ix, hn::Set(di, 0x31800000))), x, result);
  // 22 and more in magnitude, and not finite: the library itself.
  if (!hn::AllTrue(d, inRange)) {
    alignas(64) float args[hn::MaxLanes(d)];
    alignas(64) float out[hn::MaxLanes(d)];
    hn::Store(x, d, args);
    hn::Store(result, d, out);
    const hn::Rebind<int32_t, DF> dm;
    alignas(64) int32_t outside[hn::MaxLanes(d)];
    hn::Store(hn::VecFromMask(dm, hn::RebindMask(dm, hn::Not(inRange))), dm, outside);
    for (size_t lane = 0; lane < hn::Lanes(d); ++lane)
      if (outside[lane]) out[lane] = std::sinh(args[lane]);
    result = hn::Load(d, out);
  }
  return result;
}

} // namespace HWY_NAMESPACE
} // namespace Synth
} // namespace Steinberg
HWY_AFTER_NAMESPACE();

#endif
