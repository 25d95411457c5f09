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
class SplashLabel : public PlainClick<VSTGUI::CSplashScreen>
{
public:
	SplashLabel (const VSTGUI::CRect& size, VSTGUI::IControlListener* listener, int32_t tag,
	             VSTGUI::CView* splashView);
	SplashLabel (const SplashLabel&) = default;

	// Frame colour while the mouse is over the label.
	void setHighlightColor (VSTGUI::CColor color) { highlightColor = color; }
	bool isHovered () const { return isMouseEntered; }

	void draw (VSTGUI::CDrawContext* context) override;
	void onMouseCancelEvent (VSTGUI::MouseCancelEvent& event) override;
	void onMouseEnterEvent (VSTGUI::MouseEnterEvent& event) override;
	void onMouseExitEvent (VSTGUI::MouseExitEvent& event) override;

	VSTGUI::CBaseObject* newCopy () const override { return new SplashLabel (*this); }

private:
	VSTGUI::UTF8String label {"Zembrel"};
	double fontSize = 24; // points
	VSTGUI::CColor fontColor {0, 0, 0, 255};
	VSTGUI::CColor frameColor {0, 0, 0, 255};
	VSTGUI::CColor highlightColor {0, 0, 0, 255};
	float frameWidth = 1.f;          // pixels, mouse elsewhere
	float highlightFrameWidth = 2.f; // pixels, mouse over the label
	bool isMouseEntered = false;
};

} // namespace Vst
} // namespace Steinberg
