// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editorscale.h"
#include "parametertag.h"
#include "splashlabel.h"

#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"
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

// The plug-in's editor: a fixed 650 x 530 layout, drawn with vector graphics
// only, with one control per parameter except Bypass, grouped under framed
// captions, and a splash label that opens the credit view.
//
// On a high-resolution display the host sets a content scale factor f
// (IPlugViewContentScaleSupport): the window is then 650 f x 530 f physical
// pixels and the frame's zoom draws every view, text and line f times as
// large, while the views and the mouse work in layout pixels (a knob's
// whole range is still 250 of them, 250 f physical pixels). The factor
// lives in the controller's EditorScale, so an editor made again for the
// same controller opens at it. A host that sets none gets f = 1.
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
class PlugEditor : public VSTGUIEditor,
                   public IPlugViewContentScaleSupport,
                   public VSTGUI::IControlListener,
                   public VSTGUI::IMouseObserver {
public:
  // The scale belongs to the controller, which outlives the editor (the
  // editor holds a reference to the controller).
  PlugEditor(EditController* controller, EditorScale& scale);
  ~PlugEditor() override;

  bool PLUGIN_API open(void* parent, const VSTGUI::PlatformType& platformType) override;
  void PLUGIN_API close() override;

  // Factors below 1 or above 4 are taken as 1 or 4; a factor that is not a
  // finite positive number is refused (kInvalidArgument) and changes
  // nothing. Before the view is attached, getSize answers the new size at
  // once. While it is attached, the editor asks the host for its new size
  // (IPlugFrame::resizeView) and shows the new scale when the host's
  // onSize follows; getSize answers the old size until then.
  tresult PLUGIN_API setContentScaleFactor(ScaleFactor factor) override;
  // Resizes the frame to the host's rectangle, drawn at the current factor.
  tresult PLUGIN_API onSize(ViewRect* newSize) override;

  void valueChanged(VSTGUI::CControl* control) override;
  int32_t controlModifierClicked(VSTGUI::CControl*, VSTGUI::CButtonState) override { return 0; }
  void controlBeginEdit(VSTGUI::CControl*) override {}
  // The end of the user's gesture on a control, or of the framework's reset.
  void controlEndEdit(VSTGUI::CControl* control) override;
  void controlTagWillChange(VSTGUI::CControl*) override {}
  void controlTagDidChange(VSTGUI::CControl*) override {}

  void onMouseEntered(VSTGUI::CView* view, VSTGUI::CFrame* frame) override;
  void onMouseExited(VSTGUI::CView* view, VSTGUI::CFrame* frame) override;
  // A right click on a parameter's control asks the host for its context menu.
  void onMouseEvent(VSTGUI::MouseEvent& event, VSTGUI::CFrame* frame) override;

  // A parameter object that the editor follows has a new value. Called by
  // the SDK's update handler on the thread that set the value, which for
  // an edit controller is the user-interface thread.
  void PLUGIN_API update(FUnknown* changedUnknown, int32 message) override;

  DEFINE_INTERFACES
  DEF_INTERFACE(IPlugViewContentScaleSupport)
  END_DEFINE_INTERFACES(VSTGUIEditor)
  REFCOUNT_METHODS(VSTGUIEditor)

protected:
  tresult PLUGIN_API attached(void* parent, FIDString type) override;

private:
  // The window's size at the current factor, in physical pixels.
  ViewRect scaledRect() const;
  // Draws the frame at the current factor, resized to `width` x `height`
  // physical pixels.
  void zoomFrame(int32 width, int32 height);

  // Builds the views of the layout table (editorlayout.h), in its order.
  void addControls();
  void addGroupLabel(const ViewPlace& place);
  void addKnob(const ViewPlace& place);
  void addCheckBox(const ViewPlace& place);
  void addOptionMenu(const ViewPlace& place);
  void addSplashScreen();

  VSTGUI::SharedPointer<VSTGUI::CFontDesc> makeFont() const;

  // Registers as a dependent of the parameter of every control, and ends
  // that again; the editor holds a reference to each parameter meanwhile,
  // so that none goes away with the editor still registered.
  void followParameters();
  void stopFollowingParameters();
  // The frame's parameter control with this tag, or null.
  VSTGUI::CControl* controlWithTag(int32_t tag) const;
  // Sets the control to the controller's value of its parameter, as the
  // engine reads it: a menu's item index and a switch's state by the
  // engine's own rules. Redraws only when that changes what it shows.
  void showControllerValue(VSTGUI::CControl& control) const;
  // The splash label's text for the hovered parameter: "title value", or
  // the product name when there is none.
  void updateReadout();

  EditorScale& scale;
  std::vector<IPtr<Parameter>> followedParameters;
  VSTGUI::SharedPointer<SplashLabel> splash; // while the frame is open
  // The parameter control under the mouse. VSTGUI keeps a control that is
  // being dragged as the one under the mouse until the button is released.
  int32_t hoveredTag = noParameterTag;

  const ViewRect viewRect {0, 0, 650, 530}; // layout pixels
  const double textSize = 12;               // points, every caption, label, check box and menu
  const double frameWidth = 2;              // frame of the group captions, pixels
  const VSTGUI::CColor colorBlack {0, 0, 0, 255};
  const VSTGUI::CColor colorWhite {255, 255, 255, 255};
  const VSTGUI::CColor colorBlue {11, 164, 241, 255};
  const VSTGUI::CColor colorOrange {252, 192, 79, 255};
};

} // namespace Vst
} // namespace Steinberg
