// SPDX-License-Identifier: GPL-3.0-or-later
#include "plugeditor.h"

#if SMTG_OS_LINUX
#include "hostrunloop.h"
#include "x11cairodevice.h"
#endif

namespace Steinberg {
namespace Vst {

using namespace VSTGUI;

PlugEditor::PlugEditor(EditController* controller, EditorScale& scale) : VSTGUIEditor(controller, nullptr), scale(scale)
{
  // getSize reports the editor's size before the view is opened.
  setRect(scaledRect());
}

ViewRect PlugEditor::scaledRect() const
{
  return ViewRect(0, 0, scale.physical(viewRect.getWidth()), scale.physical(viewRect.getHeight()));
}

void PlugEditor::zoomFrame(int32 width, int32 height)
{
  // setZoom scales the frame's present size, which was rounded to whole
  // pixels at the factor before; the window's own size follows.
  if (frame->getZoom() != scale.factor()) frame->setZoom(scale.factor());
  frame->setSize(width, height);
}

tresult PLUGIN_API PlugEditor::setContentScaleFactor(ScaleFactor factor)
{
  if (!scale.set(factor)) return kInvalidArgument;
  ViewRect size = scaledRect();
  if (!frame) {
    setRect(size);
    return kResultTrue;
  }
  // The window keeps its size (only the zoom changes), or there is no host
  // to ask: the editor rescales at once.
  if (!plugFrame || (size.getWidth() == rect.getWidth() && size.getHeight() == rect.getHeight())) {
    zoomFrame(size.getWidth(), size.getHeight());
    setRect(size);
    return kResultTrue;
  }
  // The window changes size only in onSize, which the host calls from
  // within resizeView once its own window has the new size.
  return plugFrame->resizeView(this, &size) == kResultTrue ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API PlugEditor::onSize(ViewRect* newSize)
{
  if (!newSize) return kInvalidArgument;
  if (frame) zoomFrame(newSize->getWidth(), newSize->getHeight());
  return VSTGUIEditor::onSize(newSize);
}

tresult PLUGIN_API PlugEditor::attached(void* parent, FIDString type)
{
  if (!parent || !type || isPlatformTypeSupported(type) != kResultTrue || frame) return kResultFalse;
  // The SDK base reports success even when open fails; the host must learn
  // that there is no editor, and the base's attachment is undone.
  const tresult result = VSTGUIEditor::attached(parent, type);
  if (!frame) {
    VSTGUIEditor::removed();
    return kResultFalse;
  }
  return result;
}

bool PLUGIN_API PlugEditor::open(void* parent, const PlatformType& /*platformType*/)
{
  if (frame) return false;

  IPlatformFrameConfig* config = nullptr;
#if SMTG_OS_LINUX
  // Without the host's run loop VSTGUI has no X connection and no timers:
  // its window would crash and its timer assert. Nothing is built then.
  auto hostLoop = HostRunLoop::of(plugFrame);
  if (!hostLoop) return false;
  X11::FrameConfig x11Config;
  x11Config.runLoop = makeOwned<HostRunLoop>(hostLoop);
  config = &x11Config;
#endif

  setIdleRate(16);
  frame = new CFrame(CRect(viewRect.left, viewRect.top, viewRect.right, viewRect.bottom), this);
  frame->setBackgroundColor(colorWhite);
  // Before the window exists, so that it is made at its scaled size.
  const ViewRect size = scaledRect();
  zoomFrame(size.getWidth(), size.getHeight());
  frame->registerMouseObserver(this);
  if (!frame->open(parent, PlatformType::kDefaultNative, config)) {
    close();
    return false;
  }
#if SMTG_OS_LINUX
  finishCairoDeviceWithConnection();
#endif

  addControls();
  addSplashScreen();
  followParameters();
  return true;
}

void PLUGIN_API PlugEditor::close()
{
  if (!frame) return;
  stopFollowingParameters();
  frame->unregisterMouseObserver(this);
  splash = nullptr;
  hoveredTag = noParameterTag;
  // An option menu's pop-up list that is still open and the frame hold each
  // other (VSTGUI's generic option menu keeps its frame, its list keeps the
  // menu): emptying the list's container breaks that circle. Otherwise the
  // frame and its X window would outlive the editor, still bound to this
  // host's run loop.
  if (auto modal = frame->getModalView()) {
    if (auto container = modal->asViewContainer()) container->removeAll();
  }
  // Ends the modal sessions, closes the platform window and releases the
  // editor's reference: the frame and every control go with it.
  frame->close();
  frame = nullptr;
}

} // namespace Vst
} // namespace Steinberg
