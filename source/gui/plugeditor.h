#pragma once

#include "public.sdk/source/vst/vstguieditor.h"

#include "vstgui/lib/ccolor.h"
#include "vstgui/lib/cfont.h"
#include "vstgui/lib/cframe.h"
#include "vstgui/lib/controls/icontrollistener.h"

namespace Steinberg {
namespace Vst {

struct ViewPlace;

// The plug-in's editor: a fixed 650 x 530 window, drawn with vector graphics
// only, with one control per parameter except Bypass, grouped under framed
// captions, and a splash label that opens the credit view.
//
// Controls read their parameter's value from the controller when the editor
// opens; after that, values travel only from the controls to the controller
// (setParamNormalized and performEdit). The controls belong to the frame; the
// editor keeps no pointer to any of them, their tag is the parameter id.
class PlugEditor : public VSTGUIEditor, public VSTGUI::IControlListener, public VSTGUI::IMouseObserver
{
public:
	explicit PlugEditor (EditController* controller);

	bool PLUGIN_API open (void* parent, const VSTGUI::PlatformType& platformType) override;
	void PLUGIN_API close () override;

	void valueChanged (VSTGUI::CControl* control) override;
	int32_t controlModifierClicked (VSTGUI::CControl*, VSTGUI::CButtonState) override { return 0; }
	void controlBeginEdit (VSTGUI::CControl*) override {}
	void controlEndEdit (VSTGUI::CControl*) override {}
	void controlTagWillChange (VSTGUI::CControl*) override {}
	void controlTagDidChange (VSTGUI::CControl*) override {}

	void onMouseEntered (VSTGUI::CView*, VSTGUI::CFrame*) override {}
	void onMouseExited (VSTGUI::CView*, VSTGUI::CFrame*) override {}
	// A right click on a parameter's control asks the host for its context menu.
	void onMouseEvent (VSTGUI::MouseEvent& event, VSTGUI::CFrame* frame) override;

protected:
	tresult PLUGIN_API attached (void* parent, FIDString type) override;

private:
	// Builds the views of the layout table (editorlayout.h), in its order.
	void addControls ();
	void addGroupLabel (const ViewPlace& place);
	void addKnob (const ViewPlace& place);
	void addCheckBox (const ViewPlace& place);
	void addOptionMenu (const ViewPlace& place);
	void addSplashScreen ();

	VSTGUI::SharedPointer<VSTGUI::CFontDesc> makeFont () const;
	// The controller's current value of a parameter, narrowed for a control.
	float currentValue (int32_t tag) const;

	const ViewRect viewRect {0, 0, 650, 530};
	const double textSize = 12;  // points, every caption, label, check box and menu
	const double frameWidth = 2; // frame of the group captions, pixels
	const VSTGUI::CColor colorBlack {0, 0, 0, 255};
	const VSTGUI::CColor colorWhite {255, 255, 255, 255};
	const VSTGUI::CColor colorBlue {11, 164, 241, 255};
	const VSTGUI::CColor colorOrange {252, 192, 79, 255};
};

} // namespace Vst
} // namespace Steinberg
