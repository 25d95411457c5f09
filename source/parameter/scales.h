// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cmath>

namespace Ondrel {

// Linear map between a normalized value in [0, 1] and the plain range
// [min, max]. Both directions clamp; a value that is not a number falls to
// the lower bound.
template <typename T> struct LinearScale {
  constexpr LinearScale(T min, T max) : scale(max - min), min(min), max(max) {}

  T map(T normalized) const
  {
    const T y = normalized * scale + min;
    if (!(y >= min)) return min;
    return y < max ? y : max;
  }

  T reverseMap(T plain) const
  {
    const T v = (plain - min) / scale;
    if (!(v >= T(0))) return T(0);
    return v < T(1) ? v : T(1);
  }

  const T scale;
  const T min;
  const T max;
};

// Power-law map plain = min + (max - min) * normalized^expo, the exponent
// chosen so that normalized anchorRatio gives plain anchorValue.
template <typename T> struct LogScale {
  LogScale(T min, T max, T anchorRatio, T anchorValue)
    : scale(max - min)
    , expo(std::log((anchorValue - min) / (max - min)) / std::log(anchorRatio))
    , invExpo(T(1) / expo)
    , min(min)
    , max(max)
  {}

  // The input is not clamped first: a negative value makes pow return not a
  // number, which the clamp turns into min.
  T map(T normalized) const
  {
    const T y = std::pow(normalized, expo) * scale + min;
    if (!(y >= min)) return min;
    return y < max ? y : max;
  }

  T reverseMap(T plain) const
  {
    const T v = std::pow((plain - min) / scale, invExpo);
    if (!(v >= T(0))) return T(0);
    return v < T(1) ? v : T(1);
  }

  const T scale;
  const T expo;
  const T invExpo;
  const T min;
  const T max;
};

// The pitch bend, 0.5 its centre. map gives semitones, (v - 0.5) * 4 in
// single precision as the engine bends every sample: +-2 at the ends and
// exactly 0 within one step of MIDI's 14 bits of the centre. factor is what
// the bend puts on every note frequency, 2^(semitones / 12), exactly 1 at
// the centre. reverseMap takes semitones back to the normalized value,
// limited to [0, 1] (not a number gives 0).
struct BendScale {
  float map(float normalized) const
  {
    if (std::abs(normalized - 0.5f) <= 1.0f / 16383.0f) return 0.0f;
    return (normalized - 0.5f) * 4.0f;
  }

  float factor(float normalized) const
  {
    const float semitones = map(normalized);
    return semitones == 0.0f ? 1.0f : std::pow(2.0f, semitones / 12.0f);
  }

  double reverseMap(double semitones) const
  {
    const double v = 0.5 + semitones / 4.0;
    if (!(v >= 0.0)) return 0.0;
    return v < 1.0 ? v : 1.0;
  }
};

// The ranges and curves of every continuous parameter that has one. The
// controller's parameters and the engine read the same objects, so the value
// a user reads is the value the engine uses.
struct Scales {
  using Lin = Ondrel::LinearScale<double>;
  using Log = Ondrel::LogScale<double>;

  static inline const Log oscGain {0.0, 1.0, 0.75, 0.5};
  static inline const Lin semi {-24.0, 24.0};
  static inline const Lin cent {-100.0, 100.0};
  static inline const Lin sync {0.01, 16.0};
  static inline const Log fmToSync {0.0, 1.0, 0.5, 0.1};
  static inline const Log fmToFreq {0.0, 1.0, 0.5, 0.1};
  static inline const Log gain {0.0, 4.0, 0.75, 1.0};
  static inline const Log envelopeA {0.0001, 16.0, 0.5, 1.0};
  static inline const Log envelopeD {0.0001, 16.0, 0.5, 1.0};
  static inline const Log envelopeS {0.0, 0.9995, 0.5, 0.3};
  static inline const Log envelopeR {0.001, 16.0, 0.5, 2.0};
  static inline const Log cutoff {20.0, 20000.0, 0.5, 800.0};
  static inline const Log resonance {0.001, 1.0, 0.5, 0.3};
  static inline const Log feedback {0.0, 1.0, 0.5, 0.3};
  static inline const Log saturation {0.01, 8.0, 0.3, 0.5};
  static inline const Lin cutoffAmount {-1.0, 1.0};
  static inline const Lin keyAmount {-1.0, 1.0};
  static inline const Log modEnvAttack {0.0, 4.0, 0.5, 0.5};
  static inline const Log modEnvCurve {1.0, 96.0, 0.5, 8.0};
  static inline const Log lfoFrequency {0.01, 20.0, 0.5, 1.0};
  static inline const Log modToFreq {0.0, 16.0, 0.5, 1.0};
  static inline const Log modToSync {0.0, 16.0, 0.5, 1.0};
  static inline const BendScale pitchBend {};
};

} // namespace Ondrel
