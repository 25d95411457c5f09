// Traffic between the controls and the controller, and the host's context
// menu for a parameter.

#include "plugeditor.h"

#include "parameter/parameterid.h"

#include "pluginterfaces/vst/ivstcontextmenu.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include "vstgui/lib/controls/ccontrol.h"
#include "vstgui/lib/events.h"

#include <limits>

namespace Steinberg {
namespace Vst {

using namespace VSTGUI;

void PlugEditor::valueChanged (CControl* control)
{
	const int32_t tag = control->getTag ();
	// The splash label reports its opening and closing this way; that is not
	// a parameter edit.
	if (tag < 0 || tag >= Synth::parameterCount)
		return;
	const ParamValue value = control->getValueNormalized ();
	getController ()->setParamNormalized (static_cast<ParamID> (tag), value);
	getController ()->performEdit (static_cast<ParamID> (tag), value);
}

void PlugEditor::onMouseEvent (MouseEvent& event, CFrame* eventFrame)
{
	// Only the right button alone; modifier keys do not matter.
	if (event.type != EventType::MouseDown || !event.buttonState.isRight ())
		return;
	auto handler = getController ()->getComponentHandler ();
	if (!handler)
		return;
	FUnknownPtr<IComponentHandler3> contextMenuHost (handler);
	if (!contextMenuHost)
		return;
	auto control = dynamic_cast<CControl*> (eventFrame->getViewAt (event.mousePosition));
	if (!control)
		return;
	// Only tags from 1 up are asked about: captions and labels carry -1, the
	// splash label -666, and the credit view 0, which is not Bypass's control.
	const int32_t tag = control->getTag ();
	if (tag < 1 || tag > std::numeric_limits<int32_t>::max () - 1)
		return;
	const ParamID id = static_cast<ParamID> (tag);
	auto menu = Steinberg::owned (contextMenuHost->createContextMenu (this, &id));
	if (!menu)
		return;
	menu->popup (static_cast<UCoord> (event.mousePosition.x), static_cast<UCoord> (event.mousePosition.y));
	// The control under the mouse must not see this click as well.
	event.consumed = true;
}

} // namespace Vst
} // namespace Steinberg
