// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

namespace Steinberg {
namespace Synth {

// Ring buffer holding the faded-out tail of a stolen voice.
struct TransitionBuffer {
  std::vector<float> samples;
  // weights[l] = (cos(pi l / n) + 1) / 2, the fade of a tail's sample l, with
  // the quotient rounded to float before the cosine.
  std::vector<float> weights;
  bool active = false;
  size_t readPos = 0; // below samples.size() whenever active
  size_t endPos = 0;

  // The fade weight of tail sample l of n, as the table holds it.
  static float weight(size_t l, size_t n)
  {
    const float ratio = static_cast<float>(3.141592653589793 * static_cast<double>(l) / static_cast<double>(n));
    return (std::cos(ratio) + 1.0f) / 2.0f;
  }
};

} // namespace Synth
} // namespace Steinberg
