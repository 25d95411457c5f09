#include "plugeditor.h"

#if SMTG_OS_LINUX
#include "hostrunloop.h"
#include "x11cairodevice.h"
#endif

namespace Steinberg {
namespace Vst {

using namespace VSTGUI;

PlugEditor::PlugEditor (EditController* controller) : VSTGUIEditor (controller, nullptr)
{
	// getSize reports the editor's size before the view is opened.
	setRect (viewRect);
}

tresult PLUGIN_API PlugEditor::attached (void* parent, FIDString type)
{
	if (!parent || !type || isPlatformTypeSupported (type) != kResultTrue || frame)
		return kResultFalse;
	// The SDK base reports success even when open fails; the host must learn
	// that there is no editor, and the base's attachment is undone.
	const tresult result = VSTGUIEditor::attached (parent, type);
	if (!frame)
	{
		VSTGUIEditor::removed ();
		return kResultFalse;
	}
	return result;
}

bool PLUGIN_API PlugEditor::open (void* parent, const PlatformType& /*platformType*/)
{
	if (frame)
		return false;

	IPlatformFrameConfig* config = nullptr;
#if SMTG_OS_LINUX
	// Without the host's run loop VSTGUI has no X connection and no timers:
	// its window would crash and its timer assert. Nothing is built then.
	auto hostLoop = HostRunLoop::of (plugFrame);
	if (!hostLoop)
		return false;
	X11::FrameConfig x11Config;
	x11Config.runLoop = makeOwned<HostRunLoop> (hostLoop);
	config = &x11Config;
#endif

	setIdleRate (16);
	frame = new CFrame (CRect (viewRect.left, viewRect.top, viewRect.right, viewRect.bottom), this);
	frame->setBackgroundColor (colorWhite);
	frame->registerMouseObserver (this);
	if (!frame->open (parent, PlatformType::kDefaultNative, config))
	{
		close ();
		return false;
	}
#if SMTG_OS_LINUX
	finishCairoDeviceWithConnection ();
#endif

	addControls ();
	addSplashScreen ();
	followParameters ();
	return true;
}

void PLUGIN_API PlugEditor::close ()
{
	if (!frame)
		return;
	stopFollowingParameters ();
	frame->unregisterMouseObserver (this);
	splash = nullptr;
	hoveredTag = noParameterTag;
	// An option menu's pop-up list that is still open and the frame hold each
	// other (VSTGUI's generic option menu keeps its frame, its list keeps the
	// menu): emptying the list's container breaks that circle. Otherwise the
	// frame and its X window would outlive the editor, still bound to this
	// host's run loop.
	if (auto modal = frame->getModalView ())
	{
		if (auto container = modal->asViewContainer ())
			container->removeAll ();
	}
	// Ends the modal sessions, closes the platform window and releases the
	// editor's reference: the frame and every control go with it.
	frame->close ();
	frame = nullptr;
}

} // namespace Vst
} // namespace Steinberg
