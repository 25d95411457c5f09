// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/source/fobject.h"
#include "pluginterfaces/gui/iplugview.h"

#include "vstgui/lib/platform/platform_x11.h"

#include <vector>

namespace Steinberg {
namespace Vst {

// Hands VSTGUI's X11 file-descriptor and timer registrations over to the
// host's run loop: on Linux a plug-in has no event loop of its own, the
// editor lives on the host's.
class HostRunLoop : public VSTGUI::X11::IRunLoop, public VSTGUI::AtomicReferenceCounted {
public:
  // The run loop that the host offers through its plug frame, or null when
  // there is no frame or it offers none.
  static IPtr<Linux::IRunLoop> of(IPlugFrame* plugFrame);

  explicit HostRunLoop(Linux::IRunLoop* hostLoop);
  ~HostRunLoop() noexcept override;

  bool registerEventHandler(int fd, VSTGUI::X11::IEventHandler* handler) override;
  bool unregisterEventHandler(VSTGUI::X11::IEventHandler* handler) override;
  bool registerTimer(uint64_t intervalMs, VSTGUI::X11::ITimerHandler* handler) override;
  bool unregisterTimer(VSTGUI::X11::ITimerHandler* handler) override;

private:
  struct EventHandler : public Linux::IEventHandler, public FObject {
    VSTGUI::X11::IEventHandler* handler = nullptr;
    void PLUGIN_API onFDIsSet(Linux::FileDescriptor) override;
    DELEGATE_REFCOUNT(FObject)
    DEFINE_INTERFACES
    DEF_INTERFACE(Linux::IEventHandler)
    END_DEFINE_INTERFACES(FObject)
  };
  struct TimerHandler : public Linux::ITimerHandler, public FObject {
    VSTGUI::X11::ITimerHandler* handler = nullptr;
    void PLUGIN_API onTimer() override;
    DELEGATE_REFCOUNT(FObject)
    DEFINE_INTERFACES
    DEF_INTERFACE(Linux::ITimerHandler)
    END_DEFINE_INTERFACES(FObject)
  };

  IPtr<Linux::IRunLoop> hostLoop;
  std::vector<IPtr<EventHandler>> eventHandlers;
  std::vector<IPtr<TimerHandler>> timerHandlers;
};

} // namespace Vst
} // namespace Steinberg
