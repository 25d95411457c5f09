// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace Steinberg {
namespace Synth {

// The limiting rules the engine, the parameters and the controller share.
// They differ in what a value that is not a number becomes, and each caller
// depends on its rule, so that is part of every name's contract.

// x limited to [low, high]; not a number gives low.
template <typename T> constexpr T limitToRange(T x, T low, T high)
{
  if (!(x >= low)) return low;
  return x < high ? x : high;
}

// x limited to [0, 1]; not a number gives 0. Values inside pass unchanged.
template <typename T> constexpr T limitToUnitInterval(T x) { return limitToRange(x, T(0), T(1)); }

// x limited to [-1, 1]: below -1 gives -1, otherwise the smaller of x and 1,
// so a value that is not a number passes through.
inline float clampUnit(float x)
{
  if (x < -1.0f) return -1.0f;
  return x < 1.0f ? x : 1.0f;
}

// A level limited to at most 1, then to at least 0; not a number gives 1.
inline float clampLevel(float x)
{
  const float atMostOne = x < 1.0f ? x : 1.0f;
  return atMostOne > 0.0f ? atMostOne : 0.0f;
}

} // namespace Synth
} // namespace Steinberg
