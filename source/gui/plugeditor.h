#pragma once

#include "public.sdk/source/vst/vstguieditor.h"

#include "vstgui/lib/ccolor.h"
#include "vstgui/lib/cfont.h"
#include "vstgui/lib/cframe.h"
#include "vstgui/lib/controls/icontrollistener.h"

#include <initializer_list>

namespace Steinberg {
namespace Vst {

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
	struct OscillatorIds
	{
		int32_t gain, semi, cent, sync, syncType, ptrOrder, phase, phaseLock;
	};
	using ItemList = std::initializer_list<const char*>;

	void addControls ();
	void addGroupLabel (double left, double top, double width, const char* text);
	void addKnob (double left, double top, double width, const VSTGUI::CColor& highlight,
	              const char* name, int32_t tag);
	void addCheckBox (double left, double top, const char* title, int32_t tag, int32_t style);
	void addOptionMenu (double left, double top, double width, int32_t tag, ItemList items);
	void addOscillatorSection (const char* caption, double left, double top,
	                           const OscillatorIds& ids);
	void addSplashScreen (const VSTGUI::CRect& splashRect, const VSTGUI::CRect& creditRect);

	VSTGUI::SharedPointer<VSTGUI::CFontDesc> makeFont () const;
	// The controller's current value of a parameter, narrowed for a control.
	float currentValue (int32_t tag) const;

	const double margin = 5;       // general spacing unit, pixels
	const double labelHeight = 20; // height of a group caption
	const double labelY = 30;      // from a caption's top to its first row of controls
	const double knobWidth = 50;   // width handed to an ordinary knob
	const double knobHeight = 40;  // drawn height of an ordinary knob
	const double knobX = 60;       // horizontal pitch of knobs in a row
	const double knobY = 70;       // vertical pitch of knob rows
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
