// SPDX-License-Identifier: GPL-3.0-or-later
#include "creditview.h"

#include "innerframe.h"
#include "version.h"

#include "vstgui/lib/cdrawcontext.h"
#include "vstgui/lib/cfont.h"
#include "vstgui/lib/cgraphicstransform.h"
#include "vstgui/lib/events.h"

#include <string>

namespace Steinberg {
namespace Vst {

using namespace VSTGUI;

namespace {

// "Zembrel 0.1.0": the product name and the version without its build number.
std::string titleLine()
{
  std::string version = ZEMBREL_VERSION_STRING;
  const auto minor = version.find('.');
  const auto patch = minor == std::string::npos ? minor : version.find('.', minor + 1);
  const auto build = patch == std::string::npos ? patch : version.find('.', patch + 1);
  if (build != std::string::npos) version.resize(build);
  return std::string(ZEMBREL_PROCESSOR_NAME) + " " + version;
}

struct BodyLine {
  const char* text;
  CCoord baseline; // pixels from the view's top
};

constexpr BodyLine bodyLines[] = {
    {"\xC2\xA9 " ZEMBREL_VENDOR " \xC2\xB7 " ZEMBREL_VENDOR_EMAIL, 90},
    {"Shift + Drag: Fine Adjustment", 150},
    {"Ctrl + Click: Reset to Default", 180},
    {"Have a nice day! \xF0\x9F\x8D\xBB", 240}, // U+1F37B, clinking beer mugs
};

constexpr CCoord lineX = 20;
constexpr CCoord titleBaseline = 50;

constexpr CCoord borderWidth = 8;

} // namespace

CreditView::CreditView(const CRect& size, IControlListener* listener, int32_t tag, CBitmap* background)
  : PlainClick(size, listener, tag, background)
{}

void CreditView::draw(CDrawContext* context)
{
  const CRect bounds = getViewSize();
  const CRect local(0, 0, bounds.getWidth(), bounds.getHeight());
  CDrawContext::Transform toOrigin(*context, CGraphicsTransform().translate(bounds.left, bounds.top));

  context->setDrawMode(kAntiAliasing);
  context->setLineWidth(borderWidth);
  context->setFillColor(kWhiteCColor);
  context->drawRect(local, kDrawFilled);

  // Fonts made for one drawing live only as long as it: the shared pointers
  // release them, and the context lets go of them when it is done.
  context->setFontColor(kBlackCColor);
  auto titleFont = makeOwned<CFontDesc>(fontName.c_str(), fontSizeTitle, kBoldFace);
  context->setFont(titleFont);
  context->drawString(titleLine().c_str(), CPoint(lineX, titleBaseline), true);

  auto bodyFont = makeOwned<CFontDesc>(fontName.c_str(), fontSize, kNormalFace);
  context->setFont(bodyFont);
  for (const auto& line : bodyLines) context->drawString(line.text, CPoint(lineX, line.baseline), true);

  strokeInnerFrame(*context, local, borderWidth, kBlackCColor);
  setDirty(false);
}

void CreditView::onMouseDownEvent(MouseDownEvent& event)
{
  if (!event.buttonState.isLeft()) return;
  valueChanged();
  event.consumed = true;
  event.ignoreFollowUpMoveAndUpEvents(true);
}

} // namespace Vst
} // namespace Steinberg
