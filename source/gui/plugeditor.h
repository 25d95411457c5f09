#pragma once

#include "parametertag.h"
#include "splashlabel.h"

#include "public.sdk/source/vst/vstguieditor.h"
#include "public.sdk/source/vst/vstparameters.h"

#include "vstgui/lib/ccolor.h"
#include "vstgui/lib/cfont.h"
#include "vstgui/lib/cframe.h"
#include "vstgui/lib/controls/icontrollistener.h"

#include <vector>

namespace Steinberg {
namespace Vst {

struct ViewPlace;

// The plug-in's editor: a fixed 650 x 530 window, drawn with vector graphics
// only, with one control per parameter except Bypass, grouped under framed
// captions, and a splash label that opens the credit view.
//
// Controls read their parameter's value from the controller when the editor
// opens, and follow it while the editor is open: the editor is a dependent
// of each parameter object, so whatever sets a value at the controller (host
// automation, a loaded state, another editor) shows on its control. An edit
// travels from its control to the controller (setParamNormalized) and the
// host (performEdit); nothing the editor receives goes back. While a
// parameter's control is hovered or dragged, the splash label shows the
// parameter's title and value text, as the controller gives them.
//
// The controls belong to the frame; the editor finds a parameter's control
// by its tag, which is the parameter id, and keeps no pointer to any.
class PlugEditor : public VSTGUIEditor, public VSTGUI::IControlListener, public VSTGUI::IMouseObserver
{
public:
	explicit PlugEditor (EditController* controller);
	~PlugEditor () override;

	bool PLUGIN_API open (void* parent, const VSTGUI::PlatformType& platformType) override;
	void PLUGIN_API close () override;

	void valueChanged (VSTGUI::CControl* control) override;
	int32_t controlModifierClicked (VSTGUI::CControl*, VSTGUI::CButtonState) override { return 0; }
	void controlBeginEdit (VSTGUI::CControl*) override {}
	// The end of the user's gesture on a control, or of the framework's reset.
	void controlEndEdit (VSTGUI::CControl* control) override;
	void controlTagWillChange (VSTGUI::CControl*) override {}
	void controlTagDidChange (VSTGUI::CControl*) override {}

	void onMouseEntered (VSTGUI::CView* view, VSTGUI::CFrame* frame) override;
	void onMouseExited (VSTGUI::CView* view, VSTGUI::CFrame* frame) override;
	// A right click on a parameter's control asks the host for its context menu.
	void onMouseEvent (VSTGUI::MouseEvent& event, VSTGUI::CFrame* frame) override;

	// A parameter object that the editor follows has a new value. Called by
	// the SDK's update handler on the thread that set the value, which for
	// an edit controller is the user-interface thread.
	void PLUGIN_API update (FUnknown* changedUnknown, int32 message) override;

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

	// Registers as a dependent of the parameter of every control, and ends
	// that again; the editor holds a reference to each parameter meanwhile,
	// so that none goes away with the editor still registered.
	void followParameters ();
	void stopFollowingParameters ();
	// The frame's parameter control with this tag, or null.
	VSTGUI::CControl* controlWithTag (int32_t tag) const;
	// Sets the control to the controller's value of its parameter, as the
	// engine reads it: a menu's item index and a switch's state by the
	// engine's own rules. Redraws only when that changes what it shows.
	void showControllerValue (VSTGUI::CControl& control) const;
	// The splash label's text for the hovered parameter: "title value", or
	// the product name when there is none.
	void updateReadout ();

	std::vector<IPtr<Parameter>> followedParameters;
	VSTGUI::SharedPointer<SplashLabel> splash; // while the frame is open
	// The parameter control under the mouse. VSTGUI keeps a control that is
	// being dragged as the one under the mouse until the button is released.
	int32_t hoveredTag = noParameterTag;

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
