// SPDX-License-Identifier: GPL-3.0-or-later
// The checks of the lanes' C library functions against the library, and the
// lane functions over arrays, compiled once per SIMD target and chosen at run
// time like the lanes' kernel.

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "dsp/lanes/librarymath.cpp"
#include "hwy/foreach_target.h" // IWYU pragma: keep

#include "hwy/highway.h"

#include "standardexp2-inl.h"
#include "standardsincos-inl.h"

#include "librarymath.h"

#include "../denormalmode.h"

#include <cmath>
#include <cstring>
#include <math.h>

#ifndef ZEMBREL_LIBRARYMATH_SHARED
#define ZEMBREL_LIBRARYMATH_SHARED
namespace Steinberg {
namespace Synth {
namespace LibraryMathCheck {

// The library's functions through pointers the compiler cannot see through:
// a sinf and a cosf of the same argument would otherwise become one sincosf.
inline float (*volatile librarySin)(float) = ::sinf;
inline float (*volatile libraryCos)(float) = ::cosf;
inline float (*volatile libraryPow)(float, float) = ::powf;

inline void librarySinCos(float x, float* s, float* c)
{
#if defined(__GLIBC__)
  static void (*volatile sincosFn)(float, float*, float*) = ::sincosf;
  sincosFn(x, s, c);
#else
  *s = librarySin(x);
  *c = libraryCos(x);
#endif
}

inline bool sameFloat(float a, float b)
{
  return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

inline float fromBits(uint32_t bits)
{
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

constexpr size_t exponentSweep = 256 * 16 * 2;
constexpr size_t denseSweep = 3 * 2048;
// Where the two forms (and so the library's two builds) differ, both signs.
constexpr size_t buildProbes = 2 * (std::size(StandardSinCos::fusedSines) + std::size(StandardSinCos::fusedCosines));
constexpr size_t sampleSize = exponentSweep + denseSweep + buildProbes;

// Argument i of the sample: every exponent with mantissas at both ends, in
// the middle and scattered, both signs; the oscillator's sine arguments
// 2 pi phase over a cycle, filter angles up to pi and exponents of 2 from -12
// to 12; the arguments where the builds differ.
inline float sampleArgument(size_t i)
{
  if (i < exponentSweep) {
    const uint32_t sign = i & 1;
    const uint32_t m = (i >> 1) & 15;
    const uint32_t exponent = static_cast<uint32_t>(i >> 5);
    const uint32_t scatter = (static_cast<uint32_t>(i) * 2654435761u) >> 9;
    const uint32_t mantissa = m == 0 ? 0 : m == 1 ? 1 : m == 2 ? 0x7fffff : m == 3 ? 0x400000 : scatter;
    return fromBits((sign << 31) | (exponent << 23) | mantissa);
  }
  i -= exponentSweep;
  if (i < denseSweep) {
    const float step = static_cast<float>(i % 2048) / 2048.0f;
    switch (i / 2048) {
      case 0: return 6.2831855f * step;
      case 1: return 3.1415927f * step + 0x1p-12f;
      default: return 24.0f * step - 12.0f;
    }
  }
  i -= denseSweep;
  const uint32_t sign = static_cast<uint32_t>(i & 1) << 31;
  i >>= 1;
  if (i < std::size(StandardSinCos::fusedSines)) return fromBits(sign | StandardSinCos::fusedSines[i].argument);
  return fromBits(sign | StandardSinCos::fusedCosines[i - std::size(StandardSinCos::fusedSines)].argument);
}

// Runs check in the default floating-point mode and with flush-to-zero and
// denormals-are-zero (the engine's), and gives the caller's mode back.
template <class Check> bool inBothModes(Check check)
{
#if ZEMBREL_HAS_MXCSR
  const unsigned saved = _mm_getcsr();
  _mm_setcsr(saved & ~0x8040u);
  bool same = check();
  _mm_setcsr(saved | 0x8040u);
  same = check() && same;
  _mm_setcsr(saved);
  return same;
#else
  return check();
#endif
}

} // namespace LibraryMathCheck
} // namespace Synth
} // namespace Steinberg
#endif

HWY_BEFORE_NAMESPACE();
namespace Steinberg {
namespace Synth {
namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

using LibraryMathD = hn::CappedTag<float, 8>;

// For the lambdas that take or give vectors: a copy out of line would take
// them in registers and return without clearing their upper halves, which
// slows every SSE instruction after it (and the library's calls with them).
#define ZEMBREL_ALWAYS_INLINE __attribute__((always_inline))

// Compares lanes(d, x) -> (first, second) with expected(x, &first, &second)
// over the sample: whether every value is the library's bit for bit.
template <class Lanes, class Expected> HWY_INLINE bool matchesOverSample(Lanes lanes, Expected expected)
{
  using namespace ::Steinberg::Synth::LibraryMathCheck;
  const LibraryMathD d;
  const size_t n = hn::Lanes(d);
  alignas(32) float args[hn::MaxLanes(d)];
  alignas(32) float first[hn::MaxLanes(d)];
  alignas(32) float second[hn::MaxLanes(d)];
  bool same = true;
  for (size_t i = 0; i < sampleSize; i += n) {
    for (size_t k = 0; k < n; ++k) args[k] = sampleArgument(i + k < sampleSize ? i + k : i);
    hn::Vec<LibraryMathD> a, b;
    lanes(d, hn::Load(d, args), &a, &b);
    hn::Store(a, d, first);
    hn::Store(b, d, second);
    for (size_t k = 0; k < n; ++k) {
      float e1, e2;
      expected(args[k], &e1, &e2);
      if (!sameFloat(first[k], e1) || !sameFloat(second[k], e2)) same = false;
    }
  }
  return same;
}

// standardSin against sinf and against the sine of sincosf (which the
// compiler calls for the sine and the cosine of one argument).
bool SinMatchesLibrary(bool fused)
{
  using namespace ::Steinberg::Synth::LibraryMathCheck;
  return matchesOverSample(
      [fused](LibraryMathD d, hn::Vec<LibraryMathD> x, hn::Vec<LibraryMathD>* a, hn::Vec<LibraryMathD>* b)
          ZEMBREL_ALWAYS_INLINE {
            *a = standardSin(d, x, fused);
            *b = *a;
          },
      [](float x, float* a, float* b) {
        float c;
        *a = librarySin(x);
        librarySinCos(x, b, &c);
      });
}

bool CosMatchesLibrary(bool fused)
{
  using namespace ::Steinberg::Synth::LibraryMathCheck;
  return matchesOverSample(
      [fused](LibraryMathD d, hn::Vec<LibraryMathD> x, hn::Vec<LibraryMathD>* a, hn::Vec<LibraryMathD>* b)
          ZEMBREL_ALWAYS_INLINE {
            *a = standardCos(d, x, fused);
            *b = *a;
          },
      [](float x, float* a, float* b) {
        float s;
        *a = libraryCos(x);
        librarySinCos(x, &s, b);
      });
}

bool Exp2MatchesLibrary()
{
  using namespace ::Steinberg::Synth::LibraryMathCheck;
  return matchesOverSample(
      [](LibraryMathD d, hn::Vec<LibraryMathD> x, hn::Vec<LibraryMathD>* a, hn::Vec<LibraryMathD>* b)
          ZEMBREL_ALWAYS_INLINE {
            *a = standardExp2(d, x);
            *b = *a;
          },
      [](float x, float* a, float* b) {
        *a = libraryPow(2.0f, x);
        *b = *a;
      });
}

// fn(d, x, out offset, valid lanes) over count values, the last vector
// padded with zeros. One call site, so that fn is ZEMBREL_ALWAYS_INLINE.
template <class Fn> HWY_INLINE void overArray(const float* x, size_t count, Fn fn)
{
  const LibraryMathD d;
  const size_t n = hn::Lanes(d);
  alignas(32) float buffer[hn::MaxLanes(d)];
  for (size_t k = 0; k < count; k += n) {
    const size_t valid = count - k < n ? count - k : n;
    if (valid < n)
      for (size_t l = 0; l < n; ++l) buffer[l] = l < valid ? x[k + l] : 0.0f;
    fn(d, valid < n ? hn::Load(d, buffer) : hn::LoadU(d, x + k), k, valid);
  }
}

template <class D, class V> HWY_INLINE void storeFirst(D d, V v, float* out, size_t count)
{
  if (count == hn::Lanes(d)) {
    hn::StoreU(v, d, out);
    return;
  }
  alignas(32) float buffer[hn::MaxLanes(d)];
  hn::Store(v, d, buffer);
  for (size_t k = 0; k < count; ++k) out[k] = buffer[k];
}

void SinLanes(const float* x, float* out, size_t count, bool fused)
{
  overArray(x, count, [&](LibraryMathD d, hn::Vec<LibraryMathD> v, size_t at, size_t m) ZEMBREL_ALWAYS_INLINE {
    storeFirst(d, standardSin(d, v, fused), out + at, m);
  });
}

void CosLanes(const float* x, float* out, size_t count, bool fused)
{
  overArray(x, count, [&](LibraryMathD d, hn::Vec<LibraryMathD> v, size_t at, size_t m) ZEMBREL_ALWAYS_INLINE {
    storeFirst(d, standardCos(d, v, fused), out + at, m);
  });
}

void SinCosLanes(const float* x, float* sinOut, float* cosOut, size_t count, bool fused)
{
  overArray(x, count, [&](LibraryMathD d, hn::Vec<LibraryMathD> v, size_t at, size_t m) ZEMBREL_ALWAYS_INLINE {
    hn::Vec<LibraryMathD> s, c;
    standardSinCos(d, v, fused, &s, &c);
    storeFirst(d, s, sinOut + at, m);
    storeFirst(d, c, cosOut + at, m);
  });
}

void Exp2Lanes(const float* x, float* out, size_t count)
{
  overArray(x, count, [&](LibraryMathD d, hn::Vec<LibraryMathD> v, size_t at, size_t m) ZEMBREL_ALWAYS_INLINE {
    storeFirst(d, standardExp2(d, v), out + at, m);
  });
}

#undef ZEMBREL_ALWAYS_INLINE

} // namespace HWY_NAMESPACE
} // namespace Synth
} // namespace Steinberg
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace Steinberg {
namespace Synth {

HWY_EXPORT(SinMatchesLibrary);
HWY_EXPORT(CosMatchesLibrary);
HWY_EXPORT(Exp2MatchesLibrary);
HWY_EXPORT(SinLanes);
HWY_EXPORT(CosLanes);
HWY_EXPORT(SinCosLanes);
HWY_EXPORT(Exp2Lanes);

namespace {

// The form that matches the library in both modes. The sample holds
// arguments where the two forms differ, so at most one can.
template <class Matches> LaneMathForm findForm(Matches matches)
{
  using LibraryMathCheck::inBothModes;
  if (inBothModes([&] { return matches(true); })) return LaneMathForm::fused;
  if (inBothModes([&] { return matches(false); })) return LaneMathForm::plain;
  return LaneMathForm::library;
}

} // namespace

LaneMathForm findLaneSinForm()
{
  return findForm([](bool fused) { return HWY_DYNAMIC_DISPATCH(SinMatchesLibrary)(fused); });
}

LaneMathForm findLaneCosForm()
{
  return findForm([](bool fused) { return HWY_DYNAMIC_DISPATCH(CosMatchesLibrary)(fused); });
}

bool checkLaneExp2()
{
  return LibraryMathCheck::inBothModes([] { return HWY_DYNAMIC_DISPATCH(Exp2MatchesLibrary)(); });
}

LaneMathForm laneSinForm()
{
  static const LaneMathForm form = findLaneSinForm();
  return form;
}

LaneMathForm laneCosForm()
{
  static const LaneMathForm form = findLaneCosForm();
  return form;
}

LaneMathForm laneSinCosForm() { return laneSinForm() == laneCosForm() ? laneSinForm() : LaneMathForm::library; }

bool laneExp2MatchesLibrary()
{
  static const bool matches = checkLaneExp2();
  return matches;
}

void laneSin(const float* x, float* out, size_t count, bool fused)
{
  HWY_DYNAMIC_DISPATCH(SinLanes)(x, out, count, fused);
}

void laneCos(const float* x, float* out, size_t count, bool fused)
{
  HWY_DYNAMIC_DISPATCH(CosLanes)(x, out, count, fused);
}

void laneSinCos(const float* x, float* sinOut, float* cosOut, size_t count, bool fused)
{
  HWY_DYNAMIC_DISPATCH(SinCosLanes)(x, sinOut, cosOut, count, fused);
}

void laneExp2(const float* x, float* out, size_t count) { HWY_DYNAMIC_DISPATCH(Exp2Lanes)(x, out, count); }

} // namespace Synth
} // namespace Steinberg
#endif
