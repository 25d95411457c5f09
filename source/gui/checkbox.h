// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "vstgui/lib/controls/cbuttons.h"

namespace VSTGUI {

// CCheckBox with a hover highlight: while the mouse is over the control the
// box's frame is drawn wider. The frame colour stays the one the box is given.
class CheckBox : public CCheckBox {
public:
  CheckBox(const CRect& size, IControlListener* listener, int32_t tag, UTF8StringPtr title, CBitmap* bitmap,
           int32_t style);
  CheckBox(const CheckBox&) = default;

  // Box frame width in pixels when the mouse is elsewhere; applied at once.
  void setDefaultFrameWidth(float width);
  // Box frame width in pixels while the mouse is over the control; used from the next enter.
  void setHighlightFrameWidth(float width) { highlightFrameWidth = width; }

  void onMouseCancelEvent(MouseCancelEvent& event) override;
  void onMouseEnterEvent(MouseEnterEvent& event) override;
  void onMouseExitEvent(MouseExitEvent& event) override;

  CLASS_METHODS(CheckBox, CCheckBox)

private:
  float frameWidth = 1.f;
  float highlightFrameWidth = 2.f;
};

} // namespace VSTGUI
