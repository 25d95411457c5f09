// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Spectra of rendered sound for the tests: a windowed power spectrum, the
// centroid of a whole sound, its third-octave bands, the energy away from a
// tone's harmonics, and the energy above a frequency through a steep
// high-pass.

#include <cmath>
#include <complex>
#include <cstddef>
#include <vector>

namespace ZembrelTesting {

// In-place radix-2 FFT; the size must be a power of two.
inline void fft(std::vector<std::complex<double>>& x)
{
  const size_t n = x.size();
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(x[i], x[j]);
  }
  for (size_t length = 2; length <= n; length <<= 1) {
    const double angle = -2.0 * M_PI / double(length);
    const std::complex<double> step(std::cos(angle), std::sin(angle));
    for (size_t start = 0; start < n; start += length) {
      std::complex<double> w(1.0, 0.0);
      for (size_t k = 0; k < length / 2; ++k) {
        const std::complex<double> a = x[start + k];
        const std::complex<double> b = x[start + k + length / 2] * w;
        x[start + k] = a + b;
        x[start + k + length / 2] = a - b;
        w *= step;
      }
    }
  }
}

enum class Window { blackmanHarris, hann };

// |X_k|^2 for k = 0 .. size / 2 of samples[begin, begin + size), windowed.
// size is a power of two; samples past the end count as 0. The four-term
// Blackman-Harris window keeps side lobes below -92 dB (main lobe +-4
// bins); the periodic Hann window sums to 1 at half-frame hops.
inline std::vector<double> powerSpectrum(const std::vector<float>& samples, size_t begin, size_t size,
                                         Window shape = Window::blackmanHarris)
{
  std::vector<std::complex<double>> x(size);
  for (size_t i = 0; i < size; ++i) {
    const double phase = 2.0 * M_PI * double(i) / double(size);
    const double window = shape == Window::hann ? 0.5 - 0.5 * std::cos(phase)
                                                : 0.35875 - 0.48829 * std::cos(phase) + 0.14128 * std::cos(2 * phase)
                                                      - 0.01168 * std::cos(3 * phase);
    const size_t at = begin + i;
    x[i] = at < samples.size() ? samples[at] * window : 0.0;
  }
  fft(x);
  std::vector<double> power(size / 2 + 1);
  for (size_t k = 0; k < power.size(); ++k) power[k] = std::norm(x[k]);
  return power;
}

// Frequency of bin k of a spectrum of `size` samples at `rate`.
inline double binFrequency(size_t k, size_t size, double rate) { return double(k) * rate / double(size); }

// The power-weighted mean frequency over 20 Hz to `upTo` Hz (the band every
// rate resolves) of the whole sound: Hann-windowed frames of about 0.1 s
// at half-frame hops, so every sample counts alike.
inline double spectralCentroid(const std::vector<float>& samples, double rate, double upTo = 16000.0)
{
  size_t frame = 1;
  while (double(frame) < 0.1 * rate) frame *= 2;
  double weighted = 0.0;
  double total = 0.0;
  for (size_t begin = 0; begin < samples.size(); begin += frame / 2) {
    const std::vector<double> power = powerSpectrum(samples, begin, frame, Window::hann);
    for (size_t k = 0; k < power.size(); ++k) {
      const double f = binFrequency(k, frame, rate);
      if (f < 20.0 || f > upTo) continue;
      weighted += f * power[k];
      total += power[k];
    }
  }
  return total > 0.0 ? weighted / total : 0.0;
}

// The centres of the third-octave bands from 25 Hz to 16 kHz, 1000 * 2^(k/3)
// Hz.
inline std::vector<double> thirdOctaveCentres()
{
  std::vector<double> centres;
  for (int k = -16; k <= 12; ++k) centres.push_back(1000.0 * std::pow(2.0, k / 3.0));
  return centres;
}

// The whole sound's power in each third-octave band of thirdOctaveCentres(),
// from its centre / 2^(1/6) to its centre * 2^(1/6), in dB: Hann-windowed
// frames of 8192 samples at half-frame hops.
inline std::vector<double> thirdOctaveLevels(const std::vector<float>& samples, double rate)
{
  const size_t frame = 8192;
  const std::vector<double> centres = thirdOctaveCentres();
  const double halfBand = std::pow(2.0, 1.0 / 6.0);
  // The band of each bin; centres.size() for none.
  std::vector<size_t> bandOf(frame / 2 + 1, centres.size());
  for (size_t k = 0; k < bandOf.size(); ++k) {
    const double f = binFrequency(k, frame, rate);
    for (size_t band = 0; band < centres.size(); ++band)
      if (f >= centres[band] / halfBand && f < centres[band] * halfBand) bandOf[k] = band;
  }
  std::vector<double> power(centres.size(), 0.0);
  for (size_t begin = 0; begin + frame <= samples.size(); begin += frame / 2) {
    const std::vector<double> spectrum = powerSpectrum(samples, begin, frame, Window::hann);
    for (size_t k = 0; k < spectrum.size(); ++k)
      if (bandOf[k] < centres.size()) power[bandOf[k]] += spectrum[k];
  }
  std::vector<double> levels;
  for (double p : power) levels.push_back(10.0 * std::log10(p + 1e-30));
  return levels;
}

// The energy more than `guardBins` bins away from every harmonic of f0
// (DC included), relative to the whole spectrum, in dB.
inline double offHarmonicDb(const std::vector<double>& power, size_t size, double rate, double f0,
                            double guardBins = 8.0)
{
  const double binsPerHarmonic = f0 * double(size) / rate;
  double off = 0.0;
  double total = 0.0;
  for (size_t k = 0; k < power.size(); ++k) {
    const double harmonic = std::round(double(k) / binsPerHarmonic) * binsPerHarmonic;
    if (std::abs(double(k) - harmonic) > guardBins) off += power[k];
    total += power[k];
  }
  return 10.0 * std::log10(off / total);
}

// One second-order section, its coefficients divided by a0.
struct SecondOrderSection {
  double b0, b1, b2, a1, a2;
};

// The section run over y in place, from rest.
inline void filterThrough(std::vector<double>& y, const SecondOrderSection& s)
{
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  for (double& v : y) {
    const double x = v;
    const double out = s.b0 * x + s.b1 * x1 + s.b2 * x2 - s.a1 * y1 - s.a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = out;
    v = out;
  }
}

// Per sample, the output of a high-pass at `frequency` of `sections`
// second-order Butterworth-Q sections (eight poles by default) run over the
// whole signal.
inline std::vector<double> highPassed(const std::vector<float>& samples, double rate, double frequency,
                                      int sections = 4)
{
  const double w = 2.0 * M_PI * frequency / rate;
  const double alpha = std::sin(w) / std::sqrt(2.0);
  const double cosine = std::cos(w);
  const double a0 = 1.0 + alpha;
  const double b0 = (1.0 + cosine) / 2.0 / a0;
  const SecondOrderSection section {b0, -(1.0 + cosine) / a0, b0, -2.0 * cosine / a0, (1.0 - alpha) / a0};
  std::vector<double> y(samples.begin(), samples.end());
  for (int k = 0; k < sections; ++k) filterThrough(y, section);
  return y;
}

// Energy (sum of squares) of samples [begin, end).
inline double energy(const std::vector<double>& samples, size_t begin, size_t end)
{
  double sum = 0.0;
  for (size_t i = begin; i < end && i < samples.size(); ++i) sum += samples[i] * samples[i];
  return sum;
}

inline double decibels(double ratio) { return 10.0 * std::log10(ratio); }

} // namespace ZembrelTesting
