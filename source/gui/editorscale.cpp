// SPDX-License-Identifier: GPL-3.0-or-later
#include "editorscale.h"

#include <algorithm>
#include <cmath>

namespace Steinberg {
namespace Vst {

// Keeps the host's scale factor within bounds and applies it to layout lengths.
bool EditorScale::set(double hostFactor)
{
  // Neither the sign test nor the clamp would stop NaN.
  if (!std::isfinite(hostFactor) || hostFactor <= 0) return false;
  current = std::clamp(hostFactor, smallest, largest);
  return true;
}

int EditorScale::physical(int layoutPixels) const { return static_cast<int>(std::lround(layoutPixels * current)); }

} // namespace Vst
} // namespace Steinberg
