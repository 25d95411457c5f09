// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "limiting.h"
#include "parameterblock.h"
#include "parametertable.h"

#include <cstdint>

namespace Steinberg {
namespace Synth {

// Highest item index of a stepped parameter (its VST 3 step count), or 0 for
// a parameter that is not stepped.
constexpr int32_t stepCount(int32_t id)
{
  const ParameterRow* row = findParameter(id);
  return row && row->kind == ParameterKind::stepped ? row->stepCount() : 0;
}

constexpr bool isToggle(int32_t id)
{
  const ParameterRow* row = findParameter(id);
  return row && row->kind == ParameterKind::toggle;
}

// Normalized host value to stored switch: on only above 0.5.
inline bool toggleFromNormalized(double v) { return v > 0.5; }

// Normalized host value to item index: trunc(min(v * (n + 1), n)). Values
// that are not numbers or not above 0 give index 0, so that no out-of-range
// or non-finite double is ever converted to an integer.
inline int32_t indexFromNormalized(double v, int32_t n)
{
  if (!(v > 0.0)) return 0;
  const double scaled = v * (n + 1);
  return static_cast<int32_t>(scaled < n ? scaled : n);
}

// Continuous host value as stored: unchanged inside [0, 1]; a value that is
// not a number becomes 0 and anything outside is limited to the range, so
// the parameters the engine reads without a scale stay meaningful.
inline double continuousFromNormalized(double v) { return limitToUnitInterval(v); }

// Stored index back to normalized: index * (1 / n), with 1/3 and 1/11 as the
// double quotients, so that indexFromNormalized gives the index back.
inline double normalizedFromIndex(int32_t index, int32_t n) { return index * (1.0 / n); }

inline double normalizedFromToggle(bool on) { return on ? 1.0 : 0.0; }

// Stores a host value for parameter id in the block by the parameter's form.
// Ids without a parameter are ignored.
void storeNormalized(ParameterBlock& block, int32_t id, double normalized);
inline void storeNormalized(ParameterBlock& block, ParameterID id, double normalized)
{
  storeNormalized(block, idNumber(id), normalized);
}

// The block's value of parameter id as a normalized value; 0 for an unknown id.
double normalizedValue(const ParameterBlock& block, int32_t id);
inline double normalizedValue(const ParameterBlock& block, ParameterID id)
{
  return normalizedValue(block, idNumber(id));
}

} // namespace Synth
} // namespace Steinberg
