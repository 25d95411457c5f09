// SPDX-License-Identifier: GPL-3.0-or-later
#include "innerframe.h"

#include "vstgui/lib/cdrawcontext.h"
#include "vstgui/lib/cgraphicspath.h"

namespace Steinberg {
namespace Vst {

using namespace VSTGUI;

void strokeInnerFrame(CDrawContext& context, const CRect& bounds, CCoord width, const CColor& color)
{
  auto path = owned(context.createGraphicsPath());
  if (!path) return;
  CRect centreLine(bounds);
  centreLine.inset(width / 2.0, width / 2.0);
  path->addRect(centreLine);

  const CDrawMode previousMode = context.getDrawMode();
  // Pixel snapping would round a half-pixel centre line of an odd width
  // onto the next pixel.
  context.setDrawMode(kAntiAliasing | kNonIntegralMode);
  context.setLineStyle(kLineSolid);
  context.setLineWidth(width);
  context.setFrameColor(color);
  context.drawGraphicsPath(path, CDrawContext::kPathStroked);
  context.setDrawMode(previousMode);
}

} // namespace Vst
} // namespace Steinberg
