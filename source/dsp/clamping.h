#pragma once

namespace Steinberg {
namespace Synth {

// x limited to [-1, 1]: below -1 gives -1, otherwise the smaller of x and 1
// (so a value that is not a number passes through).
inline float clampUnit(float x)
{
  if (x < -1.0f) return -1.0f;
  return x < 1.0f ? x : 1.0f;
}

// A level limited to at most 1, then to at least 0.
inline float clampLevel(float x)
{
  const float atMostOne = x < 1.0f ? x : 1.0f;
  return atMostOne > 0.0f ? atMostOne : 0.0f;
}

} // namespace Synth
} // namespace Steinberg
