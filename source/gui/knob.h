// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "vstgui/lib/ccolor.h"
#include "vstgui/lib/clinestyle.h"
#include "vstgui/lib/controls/ccontrol.h"
#include "vstgui/lib/cpoint.h"

namespace VSTGUI {

// Rotary control drawn from vector primitives: a thick 300 degree arc open at
// the bottom, a short tick at the default value and a pointer with a dot at
// its tip. The value range is the base class's [0, 1], so value, default and
// the host's normalized parameter value are one number.
//
// A vertical left-button drag turns it (up raises the value), Shift makes the
// drag five times finer. Ctrl + click resets to the default value; that reset
// is CControl's own (it runs before the knob sees the mouse-down).
class Knob : public CControl {
public:
  Knob(const CRect& size, IControlListener* listener, int32_t tag);
  Knob(const Knob&) = default;

  // None of the setters redraws: they are meant for construction.
  void setBackgroundColor(CColor color) { backgroundColor = color; }
  void setHighlightColor(CColor color) { highlightColor = color; }
  void setArcColor(CColor color) { arcColor = color; }
  void setPointerColor(CColor color) { pointerColor = color; }
  // Full stroke width of the arc in pixels.
  void setArcWidth(double width) { halfArcWidth = width * 0.5; }
  // Where the default tick starts, as a fraction of the arc radius.
  void setDefaultTickRatio(double ratio) { defaultTickRatio = ratio; }

  bool isHovered() const { return isMouseEntered; }

  void draw(CDrawContext* context) override;

  void onMouseDownEvent(MouseDownEvent& event) override;
  void onMouseMoveEvent(MouseMoveEvent& event) override;
  void onMouseUpEvent(MouseUpEvent& event) override;
  void onMouseCancelEvent(MouseCancelEvent& event) override;
  void onMouseEnterEvent(MouseEnterEvent& event) override;
  void onMouseExitEvent(MouseExitEvent& event) override;

  CLASS_METHODS(Knob, CControl)

private:
  // Direction of value x in [0, 1] in degrees from straight up, clockwise.
  double angleOf(double x) const;
  // Point at distance d from the centre along angleOf (x).
  CPoint pointAt(double x, double distance) const;

  CColor backgroundColor {255, 255, 255, 255};
  CColor highlightColor {51, 238, 238, 255};
  CColor arcColor {238, 238, 238, 255};
  CColor pointerColor {0, 0, 0, 255};
  CLineStyle lineStyle {CLineStyle::kLineCapRound, CLineStyle::kLineJoinRound};
  double halfArcWidth = 4.0;      // pixels; also inset, tip radius, 2x thin lines
  double gapHalfAngle = 30.0;     // degrees, half the opening at the bottom
  double defaultTickRatio = 0.5;  // fraction of the arc radius
  double sensitivity = 0.004;     // value per pixel of vertical drag
  double lowSensitivity = 0.0008; // value per pixel with Shift held
  CPoint anchorPoint {0, 0};      // mouse position of the previous drag event
  bool isPressed = false;         // a left-button drag is in progress
  bool isMouseEntered = false;    // the mouse is over the knob
};

} // namespace VSTGUI
