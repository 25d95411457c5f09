// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>

namespace Steinberg {
namespace Synth {

// How the voice lanes reproduce a C library function bit for bit. The
// library on x86-64 picks one of its builds at load time by CPU feature: a
// plain build, and one whose compiler fused products into sums
// (standardsincos-inl.h says where that changes a result).
enum class LaneMathForm : int32_t {
  library, // no lane form gives the library's results: call it lane by lane
  plain,   // products and sums rounded apart
  fused,   // the library's fused multiply-adds, fused
};

// The C library's sinf, cosf and powf(2, x) in the voice lanes
// (standardSin, standardCos, standardSinCos of standardsincos-inl.h, with
// fused = form == LaneMathForm::fused; standardExp2 of standardexp2-inl.h),
// checked against the library on a sample of arguments (every exponent with
// mantissas at both ends, in the middle and scattered, both signs, dense
// stretches where the voices' arguments lie, and the arguments where the
// library's builds differ), with and without flush-to-zero. Where a check
// gives LaneMathForm::library the lanes call the library lane by lane.
//
// The lane functions take and give a vector of up to eight floats (the
// kernel's hn::CappedTag<float, 8>) and are HWY_INLINE: call them from code
// compiled per target and keep them inlined, as the checks here do.

// The form of standardSin that gives sinf and the sine of sincosf, found at
// first use (thread-safe) and kept.
LaneMathForm laneSinForm();
// The form of standardCos that gives cosf and the cosine of sincosf.
LaneMathForm laneCosForm();
// The form of standardSinCos: both of the above when they agree, otherwise
// the library.
LaneMathForm laneSinCosForm();
// Whether standardExp2 gives powf(2, x).
bool laneExp2MatchesLibrary();

// The same checks run anew on the current lane target (lanetargets.h), for
// tests.
LaneMathForm findLaneSinForm();
LaneMathForm findLaneCosForm();
bool checkLaneExp2();

// The lane functions over count values on the current lane target, for
// tests, benchmarks and tools. fused chooses the form.
void laneSin(const float* x, float* out, size_t count, bool fused);
void laneCos(const float* x, float* out, size_t count, bool fused);
void laneSinCos(const float* x, float* sinOut, float* cosOut, size_t count, bool fused);
void laneExp2(const float* x, float* out, size_t count);

} // namespace Synth
} // namespace Steinberg
