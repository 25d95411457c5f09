// SPDX-License-Identifier: GPL-3.0-or-later
#include "optionmenu.h"

#include "vstgui/lib/events.h"

namespace VSTGUI {

// Switches the base class's frame between two looks: entering applies the highlight width and
// colour, leaving or cancelling puts the normal pair back. The normal pair is kept here as well,
// because a hover overwrites the base class's values.
OptionMenu::OptionMenu(const CRect& size, IControlListener* listener, int32_t tag, CBitmap* background,
                       CBitmap* backgroundWhenClicked, int32_t style)
  : COptionMenu(size, listener, tag, background, backgroundWhenClicked, style)
{}

void OptionMenu::setDefaultFrameColor(CColor color)
{
  frameColor = color;
  COptionMenu::setFrameColor(color);
}

void OptionMenu::setDefaultFrameWidth(float width)
{
  frameWidth = width;
  COptionMenu::setFrameWidth(CCoord(width));
}

void OptionMenu::showNormalFrame()
{
  COptionMenu::setFrameWidth(CCoord(frameWidth));
  COptionMenu::setFrameColor(frameColor);
}

void OptionMenu::onMouseCancelEvent(MouseCancelEvent& event)
{
  // The frame is restored first, so the base class already handles the cancel with the normal
  // look.
  showNormalFrame();
  COptionMenu::onMouseCancelEvent(event);
}

void OptionMenu::onMouseEnterEvent(MouseEnterEvent& event)
{
  COptionMenu::setFrameWidth(CCoord(highlightFrameWidth));
  COptionMenu::setFrameColor(highlightColor);
  event.consumed = true;
}

void OptionMenu::onMouseExitEvent(MouseExitEvent& event)
{
  showNormalFrame();
  event.consumed = true;
}

} // namespace VSTGUI
