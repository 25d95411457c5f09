// SPDX-License-Identifier: GPL-3.0-or-later
#include "splashlabel.h"

#include "innerframe.h"

#include "vstgui/lib/cdrawcontext.h"
#include "vstgui/lib/cfont.h"
#include "vstgui/lib/cgraphicstransform.h"
#include "vstgui/lib/events.h"

namespace Steinberg {
namespace Vst {

using namespace VSTGUI;

// Draws a single line of centred text inside a frame whose width and colour depend on whether the
// mouse is over it. Entering, leaving and showText only change the stored state and invalidate the
// view; draw then reads that state afresh. The base classes handle the click that opens the splash
// view.
SplashLabel::SplashLabel(const CRect& size, IControlListener* listener, int32_t tag, CView* splashView)
  : PlainClick(size, listener, tag, splashView)
{}

void SplashLabel::draw(CDrawContext* context)
{
  const CRect bounds = getViewSize();
  const CRect local(0, 0, bounds.getWidth(), bounds.getHeight());
  // Moves the origin to the view's corner until the function returns, so text and frame can both
  // use the zero-based rectangle.
  CDrawContext::Transform toOrigin(*context, CGraphicsTransform().translate(bounds.left, bounds.top));

  context->setDrawMode(kAntiAliasing);
  // No background: the window's white shows through.
  auto font = makeOwned<CFontDesc>("Arial", fontSize, kBoldFace);
  context->setFont(font);
  const CCoord room = local.getWidth() - 2 * textMargin;
  const CCoord naturalWidth = context->getStringWidth(label.getPlatformString());
  // Text width grows about in proportion to font size: 200 wide at 24 points with 150 free gives
  // 18 points. Requiring positive room keeps a label no wider than its two margins from asking for
  // a zero or negative size.
  if (naturalWidth > room && room > 0) {
    font = makeOwned<CFontDesc>("Arial", fontSize * room / naturalWidth, kBoldFace);
    context->setFont(font);
  }
  context->setFontColor(fontColor);
  context->drawString(label.getPlatformString(), local, kCenterText, true);

  const float width = isMouseEntered ? highlightFrameWidth : frameWidth;
  strokeInnerFrame(*context, local, width, isMouseEntered ? highlightColor : frameColor);
  setDirty(false);
}

void SplashLabel::showText(const UTF8String& text)
{
  // Repeating the shown text costs no redraw.
  if (text == label) return;
  label = text;
  invalid();
}

void SplashLabel::onMouseCancelEvent(MouseCancelEvent& event)
{
  isMouseEntered = false;
  CSplashScreen::onMouseCancelEvent(event);
}

void SplashLabel::onMouseEnterEvent(MouseEnterEvent& event)
{
  isMouseEntered = true;
  invalid();
  event.consumed = true;
}

void SplashLabel::onMouseExitEvent(MouseExitEvent& event)
{
  isMouseEntered = false;
  invalid();
  event.consumed = true;
}

} // namespace Vst
} // namespace Steinberg
