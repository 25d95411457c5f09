// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace Steinberg {
namespace Vst {

// The content scale factor that the host set for its display
// (IPlugViewContentScaleSupport): the editor draws at that many physical
// pixels per pixel of its 650 x 530 layout.
//
// One edit controller keeps one of these for all the editors it creates. A
// host may destroy the view when the editor closes and ask for a new one
// when it opens again, and need not send the factor to the new view: kept
// with the controller, the factor survives the view. It lasts as long as
// the controller, on the user-interface thread only.
class EditorScale {
public:
  // The layout's own size; the editor never draws smaller.
  static constexpr double smallest = 1.0;
  // 2600 x 2120 physical pixels; with the host's window around it about
  // the height of a 4K screen.
  static constexpr double largest = 4.0;

  // Takes the host's factor, clamped into [smallest, largest]. A factor
  // that is not a finite positive number changes nothing and answers false.
  bool set(double hostFactor);
  double factor() const { return current; }

  // A layout length in physical pixels at this factor, rounded to whole
  // pixels (650 at 1.25 is 812.5: 813).
  int physical(int layoutPixels) const;

private:
  double current = smallest;
};

} // namespace Vst
} // namespace Steinberg
