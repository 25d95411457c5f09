// SPDX-License-Identifier: GPL-3.0-or-later
// LinearSmoother::advanceRamp of smoother.h in lanes: the ramp rule the gain
// envelopes' sustain smoothing takes.
//
// Included once per SIMD target (Highway's per-target include pattern).

#ifndef ZEMBREL_LANE_SMOOTHER_SHARED_
#define ZEMBREL_LANE_SMOOTHER_SHARED_
namespace Steinberg {
namespace Synth {
namespace LaneTables {

// The largest float below 1e-5 as a double: |x| < 1e-5 (the smoother's snap
// test, compared in double) is the same as |x| <= this for a float x.
inline float belowSnapDistance()
{
  float t = 1e-5f;
  while (static_cast<double>(t) >= 1e-5) t = std::nextafter(t, 0.0f);
  return t;
}
inline const float snapDistance = belowSnapDistance();

} // namespace LaneTables
} // namespace Synth
} // namespace Steinberg
#endif

#if defined(ZEMBREL_LANE_SMOOTHER_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef ZEMBREL_LANE_SMOOTHER_INL_H_
#undef ZEMBREL_LANE_SMOOTHER_INL_H_
#else
#define ZEMBREL_LANE_SMOOTHER_INL_H_
#endif

#include "lanemath-inl.h"

#include <cmath>

HWY_BEFORE_NAMESPACE();
namespace Steinberg {
namespace Synth {
namespace HWY_NAMESPACE {

// One step of the ramp: the value moves by step toward target, snapping onto
// it when the step did not move it, reached or passed it, or came within
// 1e-5; an unordered comparison leaves the value alone.
HWY_INLINE VF advanceRamp(D d, VF value, VF target, VF step)
{
  const MF rising = hn::Lt(value, target);
  const MF moving = hn::Or(rising, hn::Gt(value, target));
  const VF next = hn::Add(value, step);
  const MF reached = hn::Or(hn::And(rising, hn::Ge(next, target)), hn::AndNot(rising, hn::Le(next, target)));
  const MF snap = hn::Or(hn::Or(hn::Eq(next, value), reached),
                         hn::Le(hn::Abs(hn::Sub(next, target)), hn::Set(d, LaneTables::snapDistance)));
  return hn::IfThenElse(moving, hn::IfThenElse(snap, target, next), value);
}

} // namespace HWY_NAMESPACE
} // namespace Synth
} // namespace Steinberg
HWY_AFTER_NAMESPACE();

#endif
