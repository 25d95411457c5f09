// SPDX-License-Identifier: GPL-3.0-or-later
// The lanes' sinf, cosf, sincosf and powf(2, x) against the C library: over
// all 2^32 floats (split into pieces that run in parallel), with and without
// flush-to-zero, on every SIMD target that is compiled in and that this CPU
// runs; and the checks the lanes make at first use.
//
// Where the library fuses multiply-adds and a target has no FMA instruction
// the lanes fuse through std::fma lane by lane, which makes those targets
// the sweep's main cost.

#include "dsp/denormalmode.h"
#include "dsp/lanes/lanetargets.h"
#include "dsp/lanes/librarymath.h"

#include "hwy/targets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <math.h>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace Steinberg {
namespace Synth {
namespace {

// Through pointers, so that the compiler calls each function as named (it
// merges a sinf and a cosf of one argument into a sincosf).
float (*volatile librarySin)(float) = ::sinf;
float (*volatile libraryCos)(float) = ::cosf;
float (*volatile libraryPow)(float, float) = ::powf;
void (*volatile librarySinCos)(float, float*, float*) = ::sincosf;

uint32_t bitsOf(float x)
{
  uint32_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

float fromBits(uint32_t b)
{
  float f;
  std::memcpy(&f, &b, sizeof f);
  return f;
}

// Bit for bit, signs of zero included; any not-a-number for a not-a-number.
bool same(float expected, float got)
{
  return bitsOf(expected) == bitsOf(got) || (std::isnan(expected) && std::isnan(got));
}

bool fusedForm(LaneMathForm form) { return form == LaneMathForm::fused; }

// Runs every compiled target this CPU supports in turn, and gives the lanes
// their best target back.
class EachTarget {
public:
  EachTarget() : targets(hwy::SupportedAndGeneratedTargets()) {}
  ~EachTarget() { releaseLaneTarget(); }
  template <class Fn> void run(Fn fn)
  {
    for (int64_t target : targets) {
      hwy::SetSupportedTargetsForTest(target);
      fn(hwy::TargetName(target));
    }
    releaseLaneTarget();
  }
  size_t count() const { return targets.size(); }

private:
  std::vector<int64_t> targets;
};

TEST(LaneLibraryMath, runsOnTheBestAndTheBaselineTarget)
{
  // The sweep below covers what the voices run: the CPU's best target and
  // the portable baseline at least.
  EachTarget each;
  std::vector<std::string> names;
  each.run([&](const char* name) { names.push_back(name); });
  forceLaneTarget(laneTargets().back());
  const std::string baseline = laneTargetName();
  releaseLaneTarget();
  const std::string best = laneTargetName();
  EXPECT_GE(names.size(), 2u);
  EXPECT_NE(std::find(names.begin(), names.end(), best), names.end()) << best;
  EXPECT_NE(std::find(names.begin(), names.end(), baseline), names.end()) << baseline;
}

// The first-use checks find a form of every function that gives the
// library's results, the same on every target.
TEST(LaneLibraryMath, firstUseChecksFindTheLibrarysForm)
{
  const LaneMathForm sinForm = laneSinForm();
  const LaneMathForm cosForm = laneCosForm();
  ASSERT_NE(sinForm, LaneMathForm::library) << "no lane form of sinf gives this C library's results";
  ASSERT_NE(cosForm, LaneMathForm::library) << "no lane form of cosf gives this C library's results";
  EXPECT_EQ(laneSinCosForm(), sinForm == cosForm ? sinForm : LaneMathForm::library);
  EXPECT_TRUE(laneExp2MatchesLibrary());
  EachTarget each;
  each.run([&](const char* target) {
    EXPECT_EQ(findLaneSinForm(), sinForm) << target;
    EXPECT_EQ(findLaneCosForm(), cosForm) << target;
    EXPECT_TRUE(checkLaneExp2()) << target;
  });
}

// The arguments where the library's plain and fused builds differ tell the
// two lane forms apart too, and the form the check chose gives the
// library's value there while the other does not: the check can tell
// which build it is looking at.
TEST(LaneLibraryMath, formsDifferWhereTheLibrarysBuildsDo)
{
  struct Case {
    const char* name;
    float x;
    bool cosine;
  };
  const Case cases[] = {
      {"sin", fromBits(0x42a97360), false}, // 84.725
      {"sin", fromBits(0xc2e87a55), false}, // -116.24
      {"cos", fromBits(0x418a3adb), true},  // 17.279
      {"cos", fromBits(0x42d8d23e), true},  // 108.41
  };
  EachTarget each;
  each.run([&](const char* target) {
    for (const Case& c : cases) {
      const LaneMathForm form = c.cosine ? laneCosForm() : laneSinForm();
      ASSERT_NE(form, LaneMathForm::library);
      float chosen, other;
      (c.cosine ? laneCos : laneSin)(&c.x, &chosen, 1, fusedForm(form));
      (c.cosine ? laneCos : laneSin)(&c.x, &other, 1, !fusedForm(form));
      const float library = c.cosine ? libraryCos(c.x) : librarySin(c.x);
      EXPECT_EQ(bitsOf(chosen), bitsOf(library)) << c.name << "(" << c.x << ") on " << target;
      EXPECT_NE(bitsOf(other), bitsOf(library)) << c.name << "(" << c.x << ") on " << target;
    }
  });
}

// The array entry points handle a count that is no multiple of the lanes.
TEST(LaneLibraryMath, arraysOfAnyLength)
{
  const bool fused = fusedForm(laneSinCosForm());
  for (size_t count : {size_t {1}, size_t {3}, size_t {8}, size_t {13}}) {
    std::vector<float> x(count), s(count + 1, 7.0f), c(count + 1, 7.0f), e(count + 1, 7.0f);
    for (size_t k = 0; k < count; ++k) x[k] = 0.37f * static_cast<float>(k) - 1.1f;
    laneSinCos(x.data(), s.data(), c.data(), count, fused);
    laneExp2(x.data(), e.data(), count);
    for (size_t k = 0; k < count; ++k) {
      EXPECT_EQ(bitsOf(s[k]), bitsOf(librarySin(x[k]))) << count << ", " << k;
      EXPECT_EQ(bitsOf(c[k]), bitsOf(libraryCos(x[k]))) << count << ", " << k;
      EXPECT_EQ(bitsOf(e[k]), bitsOf(libraryPow(2.0f, x[k]))) << count << ", " << k;
    }
    EXPECT_EQ(s[count], 7.0f);
    EXPECT_EQ(c[count], 7.0f);
    EXPECT_EQ(e[count], 7.0f);
  }
}

// All floats in pieces, one ctest test each.
constexpr uint32_t pieces = 64;
constexpr uint64_t pieceSize = (1ull << 32) / pieces;
constexpr size_t chunk = 1u << 16;

class AllFloats : public ::testing::TestWithParam<uint32_t> {};

// Counts and reports the first few lanes that differ from the library.
struct Mismatches {
  std::string function;
  size_t count = 0;
  void check(float x, float expected, float got, const char* target, bool flush)
  {
    if (!same(expected, got)) report(x, expected, got, target, flush);
  }
  // Out of line: the check stays small enough to inline in the sweep.
  [[gnu::noinline]] void report(float x, float expected, float got, const char* target, bool flush)
  {
    if (count++ < 3)
      ADD_FAILURE() << function << "(" << x << ", bits 0x" << std::hex << bitsOf(x) << ") on " << target
                    << (flush ? ", flushing" : "") << ": library 0x" << bitsOf(expected) << ", lanes 0x" << bitsOf(got);
  }
};

TEST_P(AllFloats, equalTheLibrary)
{
  const bool sinFused = fusedForm(laneSinForm());
  const bool cosFused = fusedForm(laneCosForm());
  const bool sinCosFused = fusedForm(laneSinCosForm());
  ASSERT_NE(laneSinForm(), LaneMathForm::library);
  ASSERT_NE(laneCosForm(), LaneMathForm::library);
  ASSERT_NE(laneSinCosForm(), LaneMathForm::library);

  std::vector<float> x(chunk), sinf(chunk), cosf(chunk), sincosS(chunk), sincosC(chunk), pow2(chunk);
  std::vector<float> s(chunk), c(chunk), bothS(chunk), bothC(chunk), e(chunk);
  Mismatches sinWrong {"sin"}, cosWrong {"cos"}, sinCosWrong {"sincos"}, exp2Wrong {"pow(2, x)"};
  EachTarget each;
  const uint64_t begin = GetParam() * pieceSize;
  for (uint64_t at = begin; at < begin + pieceSize; at += chunk) {
    for (size_t k = 0; k < chunk; ++k) x[k] = fromBits(static_cast<uint32_t>(at + k));
    for (bool flush : {false, true}) {
      std::unique_ptr<FlushDenormals> mode(flush ? new FlushDenormals : nullptr);
      for (size_t k = 0; k < chunk; ++k) {
        sinf[k] = librarySin(x[k]);
        cosf[k] = libraryCos(x[k]);
        librarySinCos(x[k], &sincosS[k], &sincosC[k]);
        pow2[k] = libraryPow(2.0f, x[k]);
      }
      // sincosf's sine and cosine (which are sinf's and cosf's) and
      // powf(2, x) on every target.
      each.run([&](const char* target) {
        laneSinCos(x.data(), bothS.data(), bothC.data(), chunk, sinCosFused);
        laneExp2(x.data(), e.data(), chunk);
        for (size_t k = 0; k < chunk; ++k) {
          sinCosWrong.check(x[k], sincosS[k], bothS[k], target, flush);
          sinCosWrong.check(x[k], sincosC[k], bothC[k], target, flush);
          sinCosWrong.check(x[k], sinf[k], bothS[k], target, flush);
          sinCosWrong.check(x[k], cosf[k], bothC[k], target, flush);
          exp2Wrong.check(x[k], pow2[k], e[k], target, flush);
        }
      });
      // The sine and the cosine alone, the same code in other instances, on
      // the best target and the baseline (the sample checks at first use
      // cover them on the others).
      for (bool baseline : {false, true}) {
        if (baseline) forceLaneTarget(laneTargets().back());
        const char* target = laneTargetName();
        laneSin(x.data(), s.data(), chunk, sinFused);
        laneCos(x.data(), c.data(), chunk, cosFused);
        for (size_t k = 0; k < chunk; ++k) {
          sinWrong.check(x[k], sinf[k], s[k], target, flush);
          cosWrong.check(x[k], cosf[k], c[k], target, flush);
        }
        releaseLaneTarget();
      }
    }
  }
  EXPECT_EQ(sinWrong.count, 0u);
  EXPECT_EQ(cosWrong.count, 0u);
  EXPECT_EQ(sinCosWrong.count, 0u);
  EXPECT_EQ(exp2Wrong.count, 0u);
}

INSTANTIATE_TEST_SUITE_P(Pieces, AllFloats, ::testing::Range(0u, pieces),
                         [](const ::testing::TestParamInfo<uint32_t>& info) {
                           std::ostringstream name;
                           name << "bits" << std::hex << std::uppercase
                                << (static_cast<uint64_t>(info.param) * pieceSize >> 24) << "xxxxxx";
                           return name.str();
                         });

} // namespace
} // namespace Synth
} // namespace Steinberg
