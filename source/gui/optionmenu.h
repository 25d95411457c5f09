// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "vstgui/lib/ccolor.h"
#include "vstgui/lib/controls/coptionmenu.h"

namespace VSTGUI {

// COptionMenu with a hover highlight: while the mouse is over the menu its
// frame is drawn wider and in the highlight colour. The base class's frame
// width and colour are the whole hover state.
class OptionMenu : public COptionMenu {
public:
  OptionMenu(const CRect& size, IControlListener* listener, int32_t tag, CBitmap* background,
             CBitmap* backgroundWhenClicked, int32_t style);
  OptionMenu(const OptionMenu&) = default;

  // The frame colour when the mouse is elsewhere; applied at once.
  void setDefaultFrameColor(CColor color);
  // The frame colour while the mouse is over the menu; used from the next enter.
  void setHighlightColor(CColor color) { highlightColor = color; }
  // Frame width in pixels when the mouse is elsewhere; applied at once.
  void setDefaultFrameWidth(float width);
  // Frame width in pixels while the mouse is over the menu; used from the next enter.
  void setHighlightFrameWidth(float width) { highlightFrameWidth = width; }

  void onMouseCancelEvent(MouseCancelEvent& event) override;
  void onMouseEnterEvent(MouseEnterEvent& event) override;
  void onMouseExitEvent(MouseExitEvent& event) override;

  CLASS_METHODS(OptionMenu, COptionMenu)

private:
  void showNormalFrame();

  CColor frameColor {238, 238, 238, 255};
  CColor highlightColor {0, 0, 0, 255};
  float frameWidth = 1.f;
  float highlightFrameWidth = 2.f;
};

} // namespace VSTGUI
