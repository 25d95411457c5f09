// SPDX-License-Identifier: GPL-3.0-or-later
#include "checkbox.h"

#include "vstgui/lib/events.h"

namespace VSTGUI {

// Hovering swaps the base class's frame width between two widths stored here, so exit and cancel
// can put the default back.
CheckBox::CheckBox(const CRect& size, IControlListener* listener, int32_t tag, UTF8StringPtr title, CBitmap* bitmap,
                   int32_t style)
  : CCheckBox(size, listener, tag, title, bitmap, style)
{}

void CheckBox::setDefaultFrameWidth(float width)
{
  frameWidth = width;
  // During a hover this replaces the highlight width until the next enter.
  CCheckBox::setFrameWidth(CCoord(width));
}

void CheckBox::onMouseCancelEvent(MouseCancelEvent& event)
{
  // Drops the highlight here too, so a cancelled hover does not depend on a later exit event.
  CCheckBox::setFrameWidth(CCoord(frameWidth));
  // The base class then undoes a click in progress.
  CCheckBox::onMouseCancelEvent(event);
}

void CheckBox::onMouseEnterEvent(MouseEnterEvent& event)
{
  CCheckBox::setFrameWidth(CCoord(highlightFrameWidth));
  event.consumed = true;
}

void CheckBox::onMouseExitEvent(MouseExitEvent& event)
{
  CCheckBox::setFrameWidth(CCoord(frameWidth));
  event.consumed = true;
}

} // namespace VSTGUI
