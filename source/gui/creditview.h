// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "plainclick.h"

#include "vstgui/lib/controls/ccontrol.h"

#include <string>

namespace Steinberg {
namespace Vst {

// The credit view that the splash label shows over the editor: product name
// and version, a copyright and contact line, two usage hints and a greeting
// on white, inside an 8-pixel black border. A left click (any modifiers)
// reports a value change to the listener, which is the splash label: that
// closes the view.
class CreditView : public PlainClick<VSTGUI::CControl> {
public:
  CreditView(const VSTGUI::CRect& size, VSTGUI::IControlListener* listener, int32_t tag, VSTGUI::CBitmap* background);
  CreditView(const CreditView&) = default;

  void draw(VSTGUI::CDrawContext* context) override;
  void onMouseDownEvent(VSTGUI::MouseDownEvent& event) override;

  VSTGUI::CBaseObject* newCopy() const override { return new CreditView(*this); }

private:
  std::string fontName = "Arial";
  double fontSize = 12;      // body text, points
  double fontSizeTitle = 18; // title, points
};

} // namespace Vst
} // namespace Steinberg
