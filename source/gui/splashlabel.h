// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "plainclick.h"

#include "vstgui/lib/ccolor.h"
#include "vstgui/lib/controls/csplashscreen.h"
#include "vstgui/lib/cstring.h"

namespace Steinberg {
namespace Vst {

// The framed product name in the editor's corner. A left click (any
// modifiers) opens its splash view, the credit view, as the frame's modal
// view; a click on that view closes it again (both are CSplashScreen's
// behaviour). While the mouse is over the label its frame is wider and in
// the highlight colour.
//
// The label can show another text in place of the name for a while (the
// editor's readout of a parameter). A text too wide for the label at the
// name's font size is drawn smaller, so that it fits.
class SplashLabel : public PlainClick<VSTGUI::CSplashScreen> {
public:
  SplashLabel(const VSTGUI::CRect& size, VSTGUI::IControlListener* listener, int32_t tag, VSTGUI::CView* splashView);
  SplashLabel(const SplashLabel&) = default;

  // Frame colour while the mouse is over the label.
  void setHighlightColor(VSTGUI::CColor color) { highlightColor = color; }
  bool isHovered() const { return isMouseEntered; }

  // Shows this text, or the product name again; redraws when that changes.
  void showText(const VSTGUI::UTF8String& text);
  void showName() { showText(name); }
  const VSTGUI::UTF8String& shownText() const { return label; }

  void draw(VSTGUI::CDrawContext* context) override;
  void onMouseCancelEvent(VSTGUI::MouseCancelEvent& event) override;
  void onMouseEnterEvent(VSTGUI::MouseEnterEvent& event) override;
  void onMouseExitEvent(VSTGUI::MouseExitEvent& event) override;

  VSTGUI::CBaseObject* newCopy() const override { return new SplashLabel(*this); }

private:
  VSTGUI::UTF8String name {"Zembrel"};
  VSTGUI::UTF8String label {name};
  double fontSize = 24;  // points, the largest; always for the name
  double textMargin = 6; // pixels kept free at either end of a shrunk text
  VSTGUI::CColor fontColor {0, 0, 0, 255};
  VSTGUI::CColor frameColor {0, 0, 0, 255};
  VSTGUI::CColor highlightColor {0, 0, 0, 255};
  float frameWidth = 1.f;          // pixels, mouse elsewhere
  float highlightFrameWidth = 2.f; // pixels, mouse over the label
  bool isMouseEntered = false;
};

} // namespace Vst
} // namespace Steinberg
