// SPDX-License-Identifier: GPL-3.0-or-later
#include "knob.h"

#include "vstgui/lib/cdrawcontext.h"
#include "vstgui/lib/cgraphicspath.h"
#include "vstgui/lib/cgraphicstransform.h"
#include "vstgui/lib/events.h"

#include <algorithm>
#include <cmath>

namespace VSTGUI {

namespace {
constexpr double degreesToRadians = 3.14159265358979323846 / 180.0;
}

Knob::Knob(const CRect& size, IControlListener* listener, int32_t tag) : CControl(size, listener, tag, nullptr) {}

double Knob::angleOf(double x) const { return (2.0 * x - 1.0) * (180.0 - gapHalfAngle); }

CPoint Knob::pointAt(double x, double distance) const
{
  const double theta = angleOf(x) * degreesToRadians;
  return CPoint(distance * std::sin(theta), -distance * std::cos(theta));
}

void Knob::draw(CDrawContext* context)
{
  const CRect bounds = getViewSize();
  const double radius = std::min(bounds.getWidth(), bounds.getHeight()) / 2.0;
  const double arcRadius = radius - halfArcWidth;

  context->setDrawMode(kAntiAliasing);
  context->setFillColor(backgroundColor);
  context->drawRect(bounds, kDrawFilled);

  {
    CDrawContext::Transform toCentre(*context,
                                     CGraphicsTransform().translate(bounds.getCenter().x, bounds.getCenter().y));
    // Paths and lines must not be snapped to the pixel grid: snapping would
    // bend the arc's curve points and shift the pointer by up to half a pixel.
    context->setDrawMode(kAntiAliasing | kNonIntegralMode);

    const CColor frameColor = isMouseEntered ? highlightColor : arcColor;
    context->setFrameColor(frameColor);
    context->setLineStyle(lineStyle);
    context->setLineWidth(2.0 * halfArcWidth);
    // A path rather than CDrawContext::drawArc: the cairo back end of this
    // VSTGUI takes drawArc's degrees as radians and scales the arc (and its
    // stroke) by the inverse of its radius.
    if (auto arc = owned(context->createGraphicsPath())) {
      arc->addArc(CRect(-arcRadius, -arcRadius, arcRadius, arcRadius), 90.0 + gapHalfAngle, 90.0 - gapHalfAngle, true);
      context->drawGraphicsPath(arc, CDrawContext::kPathStroked);
    }

    context->setLineWidth(halfArcWidth * 0.5);
    const double defaultValue = getDefaultValue();
    context->drawLine(pointAt(defaultValue, defaultTickRatio * arcRadius), pointAt(defaultValue, arcRadius));

    const CPoint tip = pointAt(getValueNormalized(), arcRadius);
    context->setFrameColor(pointerColor);
    context->drawLine(CPoint(0, 0), tip);
    // A path again: the cairo drawEllipse of this VSTGUI shrinks the circle
    // instead of scaling it to the rectangle.
    if (auto dot = owned(context->createGraphicsPath())) {
      dot->addEllipse(CRect(tip.x - halfArcWidth, tip.y - halfArcWidth, tip.x + halfArcWidth, tip.y + halfArcWidth));
      context->setFillColor(pointerColor);
      context->drawGraphicsPath(dot, CDrawContext::kPathFilled);
    }
  }
  setDirty(false);
}

void Knob::onMouseDownEvent(MouseDownEvent& event)
{
  // Any other button (or two at once) is left to others: the editor turns a
  // right click into the host's context menu.
  if (!event.buttonState.isLeft()) return;
  beginEdit();
  isPressed = true;
  anchorPoint = event.mousePosition;
  event.consumed = true;
}

void Knob::onMouseMoveEvent(MouseMoveEvent& event)
{
  if (!isPressed) return;
  const double step = event.modifiers.has(ModifierKey::Shift) ? lowSensitivity : sensitivity;
  const float before = value;
  // The anchor follows every event, so pressing or releasing Shift mid-drag
  // changes the rate from here on without a jump. The sum is deliberately
  // taken in double and rounded once to the control's float: float
  // arithmetic would send the host other values for the same drag.
  value = static_cast<float>(value + (anchorPoint.y - event.mousePosition.y) * step);
  bounceValue();
  // One notification per actual change: a sideways move or a drag beyond an
  // end sends nothing.
  if (value != before) valueChanged();
  if (isDirty()) invalid();
  anchorPoint = event.mousePosition;
  event.consumed = true;
}

void Knob::onMouseUpEvent(MouseUpEvent& event)
{
  if (isPressed) endEdit();
  isPressed = false;
  event.consumed = true;
}

void Knob::onMouseCancelEvent(MouseCancelEvent& event)
{
  if (isPressed) {
    if (isDirty()) {
      valueChanged();
      invalid();
    }
    endEdit();
  }
  isPressed = false;
  isMouseEntered = false;
  event.consumed = true;
}

void Knob::onMouseEnterEvent(MouseEnterEvent& event)
{
  isMouseEntered = true;
  invalid();
  event.consumed = true;
}

void Knob::onMouseExitEvent(MouseExitEvent& event)
{
  isMouseEntered = false;
  invalid();
  event.consumed = true;
}

} // namespace VSTGUI
