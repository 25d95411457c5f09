// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#define ZEMBREL_HAS_MXCSR 1
#else
#define ZEMBREL_HAS_MXCSR 0
#endif

namespace Steinberg {
namespace Synth {

// Sets flush-to-zero and denormals-are-zero for the lifetime of the object and
// restores the caller's floating-point mode when it ends. Subnormal floats and
// doubles cost up to a hundred times a normal operation on x86 and change no
// audible sample; the engine renders under this mode, and the tests run the
// scalar voices under the same mode when they compare with the lanes. Does
// nothing where there is no MXCSR.
class FlushDenormals {
public:
  FlushDenormals()
  {
#if ZEMBREL_HAS_MXCSR
    saved = _mm_getcsr();
    _mm_setcsr(saved | flushToZero | denormalsAreZero);
#endif
  }

  ~FlushDenormals()
  {
#if ZEMBREL_HAS_MXCSR
    _mm_setcsr(saved);
#endif
  }

  FlushDenormals(const FlushDenormals&) = delete;
  FlushDenormals& operator=(const FlushDenormals&) = delete;

private:
#if ZEMBREL_HAS_MXCSR
  static constexpr unsigned flushToZero = 0x8000;      // MXCSR bit 15
  static constexpr unsigned denormalsAreZero = 0x0040; // MXCSR bit 6
  unsigned saved = 0;
#endif
};

} // namespace Synth
} // namespace Steinberg
