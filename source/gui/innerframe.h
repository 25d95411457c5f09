// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "vstgui/lib/ccolor.h"
#include "vstgui/lib/crect.h"
#include "vstgui/lib/vstguifwd.h"

namespace Steinberg {
namespace Vst {

// Strokes a frame of the given width (pixels) whose outer edge lies exactly
// on the edges of `bounds`: the stroke runs along the rectangle inset by half
// the width. Drawn as a path, because the cairo back end of this VSTGUI
// shifts a stroked CDrawContext::drawRect one pixel in from the right and
// bottom edges.
void strokeInnerFrame(VSTGUI::CDrawContext& context, const VSTGUI::CRect& bounds, VSTGUI::CCoord width,
                      const VSTGUI::CColor& color);

} // namespace Vst
} // namespace Steinberg
