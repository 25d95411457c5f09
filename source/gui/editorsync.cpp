// SPDX-License-Identifier: GPL-3.0-or-later
// Traffic between the controls and the controller, and the host's context
// menu for a parameter.

#include "plugeditor.h"

#include "parametertag.h"

#include "pluginterfaces/vst/ivstcontextmenu.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include "vstgui/lib/controls/ccontrol.h"
#include "vstgui/lib/events.h"

namespace Steinberg {
namespace Vst {

using namespace VSTGUI;

void PlugEditor::valueChanged(CControl* control)
{
  const int32_t tag = control->getTag();
  // The splash label reports its opening and closing this way; that is not
  // a parameter edit.
  if (!isParameterTag(tag)) return;
  const ParamValue value = control->getValueNormalized();
  getController()->setParamNormalized(static_cast<ParamID>(tag), value);
  getController()->performEdit(static_cast<ParamID>(tag), value);
}

void PlugEditor::onMouseEvent(MouseEvent& event, CFrame* eventFrame)
{
  // Only the right button alone; modifier keys do not matter.
  if (event.type != EventType::MouseDown || !event.buttonState.isRight()) return;
  auto handler = getController()->getComponentHandler();
  if (!handler) return;
  FUnknownPtr<IComponentHandler3> contextMenuHost(handler);
  if (!contextMenuHost) return;
  // Mouse observers get the position in layout pixels, the frame's lookup
  // and the host's menu take the window's physical pixels.
  CPoint where(event.mousePosition);
  eventFrame->getTransform().transform(where);
  auto control = dynamic_cast<CControl*>(eventFrame->getViewAt(where));
  if (!control) return;
  // Captions, labels, the splash label and the credit view have no menu.
  const int32_t tag = control->getTag();
  if (!isParameterTag(tag)) return;
  const ParamID id = static_cast<ParamID>(tag);
  auto menu = Steinberg::owned(contextMenuHost->createContextMenu(this, &id));
  if (!menu) return;
  menu->popup(static_cast<UCoord>(where.x), static_cast<UCoord>(where.y));
  // The control under the mouse must not see this click as well.
  event.consumed = true;
}

} // namespace Vst
} // namespace Steinberg
