// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the polynomial transition region tables of the sync saw oscillator.
//
// Piece j (j <= n < j + 1) of order N replaces the saw near its
// discontinuity by P(n) = 2 (1 - K(n)), K being the cumulative distribution
// of the sum of N uniform variables:
//   K(n) = 1/N! * sum_{k=0..j} (-1)^k C(N, k) (n - k)^N.
// Orders 1 to 7: each piece expanded into powers of n with exact rational
// coefficients, written with eight significant digits (rounded half away
// from zero) as float literals; the oscillator sums the terms.
// Orders 8 to 10: each piece expanded into powers of u = n - j, the exact
// rational coefficients rounded to the nearest float (ties to even) and
// written as hex floats; the oscillator evaluates them in nested form. In
// powers of n the later pieces of these orders have coefficients in the
// tens of thousands that cancel to values below 2, which float sums cannot
// resolve; in powers of u every piece is as well conditioned as piece 0.
//
// Usage: ptrgen [output-file]   (standard output without an argument)

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using Int = __int128;

constexpr int maxOrder = 10;
constexpr int lastPowerOrder = 7; // orders above are written in powers of u

Int binomial(int n, int k)
{
  Int result = 1;
  for (int i = 1; i <= k; ++i) result = result * (n - k + i) / i;
  return result;
}

Int power(Int base, int exponent)
{
  Int result = 1;
  for (int i = 0; i < exponent; ++i) result *= base;
  return result;
}

Int factorial(int n) { return n <= 1 ? 1 : n * factorial(n - 1); }

Int gcd(Int a, Int b)
{
  if (a < 0) a = -a;
  if (b < 0) b = -b;
  while (b != 0) {
    const Int t = a % b;
    a = b;
    b = t;
  }
  return a;
}

std::string toString(Int value)
{
  if (value == 0) return "0";
  const bool negative = value < 0;
  if (negative) value = -value;
  std::string digits;
  while (value > 0) {
    digits.insert(digits.begin(), char('0' + int(value % 10)));
    value /= 10;
  }
  return negative ? "-" + digits : digits;
}

// p / q (both positive) rounded to `precision` digits in `base`: p/q is
// about significand * base^(exponent - precision + 1), with base^(precision - 1)
// <= significand < base^precision. Ties go away from zero or to the even
// significand.
struct Rounded {
  Int significand;
  int exponent;
};

Rounded roundToDigits(Int p, Int q, int base, int precision, bool tiesToEven)
{
  // e with base^e <= p/q < base^(e+1).
  int e = 0;
  while (p >= q * power(base, e + 1)) ++e;
  while (p * power(base, -e) < q) --e;

  const int shift = precision - 1 - e;
  Int scaledNum = p;
  Int scaledDen = q;
  if (shift >= 0)
    scaledNum *= power(base, shift);
  else
    scaledDen *= power(base, -shift);
  Int significand = scaledNum / scaledDen;
  const Int twiceRemainder = 2 * (scaledNum % scaledDen);
  const bool up = tiesToEven ? twiceRemainder > scaledDen || (twiceRemainder == scaledDen && significand % 2 == 1)
                             : twiceRemainder >= scaledDen;
  if (up) ++significand;
  if (significand == power(base, precision)) { // rounding carried into a further digit
    significand /= base;
    ++e;
  }
  return {significand, e};
}

// numerator / denominator (denominator > 0) as a float literal with eight
// significant digits (rounded half away from zero), e.g. "-1.3705822e+04f".
std::string literal(Int numerator, Int denominator)
{
  if (numerator == 0) return "0.0f";
  const bool negative = numerator < 0;
  const Rounded r = roundToDigits(negative ? -numerator : numerator, denominator, 10, 8, false);
  const std::string text = toString(r.significand);
  const std::string mantissa = text.substr(0, 1) + "." + text.substr(1);
  char exponent[16];
  std::snprintf(exponent, sizeof exponent, "e%+03d", r.exponent);
  return std::string(negative ? "-" : "") + mantissa + exponent + "f";
}

// numerator / denominator (denominator > 0) rounded to the nearest float,
// ties to even, as a hex float literal, e.g. "-0x1.ac4b4p+13f". Every
// coefficient lies well inside the normal float range.
std::string hexLiteral(Int numerator, Int denominator)
{
  if (numerator == 0) return "0x0p+0f";
  const bool negative = numerator < 0;
  const Rounded r = roundToDigits(negative ? -numerator : numerator, denominator, 2, 24, true);
  // 0x1.hhhhhh: the 23 fraction bits as six hex digits (the last one holds
  // three bits and a zero), trailing zeros dropped.
  const uint32_t fraction = uint32_t(r.significand - power(2, 23)) << 1;
  char digits[8];
  std::snprintf(digits, sizeof digits, "%06x", unsigned(fraction));
  std::string text = digits;
  while (!text.empty() && text.back() == '0') text.pop_back();
  char exponent[16];
  std::snprintf(exponent, sizeof exponent, "p%+df", r.exponent);
  return std::string(negative ? "-" : "") + "0x1" + (text.empty() ? "" : "." + text) + exponent;
}

// The coefficients of piece `piece` of order `order` as N! times their
// exact values: in powers of n (aroundPiece false) or of u = n - piece.
// P = 2 (1 - K), so the constant term also carries 2 N!.
Int scaledCoefficient(int order, int piece, int m, bool aroundPiece)
{
  Int sum = 0; // N! times the coefficient of the power m in K
  for (int k = 0; k <= piece; ++k) {
    const Int sign = (k % 2 == 0) ? 1 : -1;
    // (n - k)^N = (u + piece - k)^N
    const Int offset = aroundPiece ? piece - k : -k;
    sum += sign * binomial(order, k) * binomial(order, m) * power(offset, order - m);
  }
  return -2 * sum + (m == 0 ? 2 * factorial(order) : 0);
}

// The coefficient as numerator and denominator in lowest terms.
void reduced(Int& numerator, Int& denominator)
{
  const Int divisor = gcd(numerator, denominator);
  if (divisor > 1) {
    numerator /= divisor;
    denominator /= divisor;
  }
}

} // namespace

int main(int argc, char** argv)
{
  const char* name = argc > 1 ? argv[1] : "standard output";
  FILE* out = stdout;
  if (argc > 1) {
    out = std::fopen(argv[1], "w");
    if (!out) {
      std::fprintf(stderr, "ptrgen: cannot write %s: %s\n", name, std::strerror(errno));
      return 1;
    }
  }

  std::fprintf(out,
               "// SPDX-License-Identifier: GPL-3.0-or-later\n"
               "#pragma once\n\n"
               "// Generated by tools/ptrgen; do not edit. Regenerate with\n"
               "//   ptrgen source/dsp/ptrcoefficients.h\n"
               "//\n"
               "// The transition polynomial of order N on the piece j <= n < j + 1 (piece\n"
               "// 0 also serves n < 1); pieces beyond N - 2 and powers beyond N are zero.\n"
               "//\n"
               "// ptrCoefficients[N - 1][j][m], orders 1 to %d: coefficient of n^m, the\n"
               "// exact value with eight significant digits; summed term by term.\n"
               "// ptrLocalCoefficients[N - %d][j][i], orders %d to %d: coefficient of u^i for\n"
               "// u = n - j, the exact value rounded to the nearest float; evaluated in\n"
               "// nested form.\n\n"
               "// clang-format off\n\n"
               "namespace Steinberg {\n"
               "namespace Synth {\n\n"
               "constexpr int ptrMaxOrder = %d;\n"
               "constexpr int ptrMaxPieces = %d;\n"
               "constexpr int ptrPowerOrders = %d;\n"
               "constexpr int ptrPowerPieces = %d;\n"
               "constexpr int ptrLocalFirstOrder = %d;\n\n",
               lastPowerOrder, lastPowerOrder + 1, lastPowerOrder + 1, maxOrder, maxOrder, maxOrder - 1, lastPowerOrder,
               lastPowerOrder - 1, lastPowerOrder + 1);

  // One table of orders first..last, pieces x powers, each entry written by
  // text(order, piece, power).
  auto table = [&](const char* declaration, int first, int last, int pieceCount, int powerCount, auto text) {
    std::fprintf(out, "%s = {\n", declaration);
    for (int order = first; order <= last; ++order) {
      std::fprintf(out, "  { // order %d\n", order);
      const int pieces = order >= 2 ? order - 1 : 1;
      for (int piece = 0; piece < pieceCount; ++piece) {
        std::fprintf(out, "    {");
        for (int m = 0; m < powerCount; ++m) {
          const std::string entry = piece < pieces && m <= order ? text(order, piece, m) : std::string("0.0f");
          std::fprintf(out, "%s%s", m == 0 ? " " : ", ", entry.c_str());
        }
        std::fprintf(out, " },\n");
      }
      std::fprintf(out, "  },\n");
    }
    std::fprintf(out, "};\n\n");
  };

  table("constexpr float ptrCoefficients[ptrPowerOrders][ptrPowerPieces][ptrPowerOrders + 1]", 1, lastPowerOrder,
        lastPowerOrder - 1, lastPowerOrder + 1, [](int order, int piece, int m) {
          Int numerator = scaledCoefficient(order, piece, m, false);
          Int denominator = factorial(order);
          reduced(numerator, denominator);
          return literal(numerator, denominator);
        });
  table("constexpr float ptrLocalCoefficients[ptrMaxOrder - ptrLocalFirstOrder + 1][ptrMaxPieces][ptrMaxOrder + 1]",
        lastPowerOrder + 1, maxOrder, maxOrder - 1, maxOrder + 1, [](int order, int piece, int m) {
          Int numerator = scaledCoefficient(order, piece, m, true);
          Int denominator = factorial(order);
          reduced(numerator, denominator);
          return hexLiteral(numerator, denominator);
        });
  std::fprintf(out, "} // namespace Synth\n} // namespace Steinberg\n");

  // A full disk or a closed pipe may show only here: the stream keeps the
  // first error of the writes above, and buffered bytes go out at the flush.
  if (std::fflush(out) != 0 || std::ferror(out)) {
    std::fprintf(stderr, "ptrgen: cannot write %s: %s\n", name, std::strerror(errno));
    if (out != stdout) std::fclose(out);
    return 1;
  }
  if (out != stdout && std::fclose(out) != 0) {
    std::fprintf(stderr, "ptrgen: cannot write %s: %s\n", name, std::strerror(errno));
    return 1;
  }
  return 0;
}
