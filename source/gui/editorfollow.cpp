// SPDX-License-Identifier: GPL-3.0-or-later
// The editor follows the controller: every parameter control shows the
// value its parameter has at the controller, whoever set it, and the splash
// label reads out the parameter under the mouse or in an edit.

#include "plugeditor.h"

#include "splashlabel.h"

#include "parameter/parameterconversion.h"

#include "base/source/updatehandler.h"
#include "public.sdk/source/vst/utility/stringconvert.h"

#include "vstgui/lib/controls/cbuttons.h"
#include "vstgui/lib/controls/coptionmenu.h"

#include <string>

namespace Steinberg {
namespace Vst {

using namespace VSTGUI;

PlugEditor::~PlugEditor()
{
  // A host that releases the view without removing it first.
  stopFollowingParameters();
}

void PlugEditor::followParameters()
{
  // Dependents are kept by the SDK's update handler; without one,
  // addDependent does nothing and parameters report no change.
  UpdateHandler::instance();
  for (uint32_t i = 0; i < frame->getNbViews(); ++i) {
    auto control = dynamic_cast<CControl*>(frame->getView(i));
    if (!control || !isParameterTag(control->getTag())) continue;
    if (Parameter* parameter = getController()->getParameterObject(control->getTag())) {
      parameter->addDependent(this);
      followedParameters.emplace_back(parameter);
    }
  }
}

void PlugEditor::stopFollowingParameters()
{
  for (auto& parameter : followedParameters) parameter->removeDependent(this);
  followedParameters.clear();
}

CControl* PlugEditor::controlWithTag(int32_t tag) const
{
  if (!frame || !isParameterTag(tag)) return nullptr;
  for (uint32_t i = 0; i < frame->getNbViews(); ++i) {
    auto control = dynamic_cast<CControl*>(frame->getView(i));
    if (control && control->getTag() == tag) return control;
  }
  return nullptr;
}

void PlugEditor::showControllerValue(CControl& control) const
{
  const ParamValue value = getController()->getParamNormalized(control.getTag());
  const float before = control.getValue();
  if (auto menu = dynamic_cast<COptionMenu*>(&control)) {
    const auto lastIndex = static_cast<int32_t>(menu->getMax());
    menu->setValue(static_cast<float>(Synth::indexFromNormalized(value, lastIndex)));
  } else if (dynamic_cast<CCheckBox*>(&control)) {
    control.setValue(Synth::toggleFromNormalized(value) ? control.getMax() : control.getMin());
  } else {
    control.setValueNormalized(static_cast<float>(value));
  }
  if (control.getValue() != before) control.invalid();
}

void PLUGIN_API PlugEditor::update(FUnknown* changedUnknown, int32 message)
{
  if (message != IDependent::kChanged || !frame) return;
  auto parameter = FCast<Parameter>(changedUnknown);
  if (!parameter) return;
  const auto tag = static_cast<int32_t>(parameter->getInfo().id);
  // A control in an edit belongs to the user's hand until the edit ends.
  // Its own values come back here too (every control sends them inside
  // its edit), and the controller may keep them rounded: shown at once,
  // they would move the control under the hand.
  if (auto control = controlWithTag(tag); control && !control->isEditing()) showControllerValue(*control);
  if (tag == hoveredTag) updateReadout();
}

void PlugEditor::controlEndEdit(CControl* control)
{
  // What the host set while the user held the control.
  if (isParameterTag(control->getTag())) showControllerValue(*control);
}

void PlugEditor::onMouseEntered(CView* view, CFrame* /*frame*/)
{
  auto control = dynamic_cast<CControl*>(view);
  if (!control || !isParameterTag(control->getTag())) return;
  hoveredTag = control->getTag();
  updateReadout();
}

void PlugEditor::onMouseExited(CView* view, CFrame* /*frame*/)
{
  auto control = dynamic_cast<CControl*>(view);
  if (!control || control->getTag() != hoveredTag) return;
  hoveredTag = noParameterTag;
  updateReadout();
}

void PlugEditor::updateReadout()
{
  if (!splash) return;
  const int32_t tag = hoveredTag;
  Parameter* parameter = isParameterTag(tag) ? getController()->getParameterObject(tag) : nullptr;
  if (!parameter) {
    splash->showName();
    return;
  }
  String128 valueText {};
  const ParamValue value = getController()->getParamNormalized(tag);
  if (getController()->getParamStringByValue(tag, value, valueText) != kResultOk) valueText[0] = 0;
  const std::string text =
      VST3::StringConvert::convert(parameter->getInfo().title) + " " + VST3::StringConvert::convert(valueText);
  splash->showText(text.c_str());
}

} // namespace Vst
} // namespace Steinberg
