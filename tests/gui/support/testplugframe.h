// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/source/fobject.h"
#include "pluginterfaces/gui/iplugview.h"

#include <chrono>
#include <functional>
#include <vector>

namespace ZembrelTest {

using namespace Steinberg;

// The host side of an editor's window: an IPlugFrame that, unless told
// otherwise, also offers the Linux run loop on which the editor lives. The
// test drives that run loop itself with pump().
class TestPlugFrame : public IPlugFrame, public Linux::IRunLoop, public FObject {
public:
  explicit TestPlugFrame(bool offersRunLoop = true) : offersRunLoop(offersRunLoop) {}

  // Counts the request, lets onResize resize the host's window and calls
  // the view's onSize, all within the call, as the SDK asks of a host. A
  // frame that refuses answers kResultFalse and does neither.
  tresult PLUGIN_API resizeView(IPlugView* view, ViewRect* newSize) override;
  std::function<void(const ViewRect&)> onResize;
  bool refusesResize = false;

  tresult PLUGIN_API registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd) override;
  tresult PLUGIN_API unregisterEventHandler(Linux::IEventHandler* handler) override;
  tresult PLUGIN_API registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds) override;
  tresult PLUGIN_API unregisterTimer(Linux::ITimerHandler* handler) override;

  // One round of the run loop: waits up to waitMs for a registered file
  // descriptor to become readable, calls the handlers of the readable ones,
  // then every timer that is due.
  void pump(int waitMs = 5);
  // Pumps until done() holds, at most maxRounds rounds; answers done().
  bool pumpUntil(const std::function<bool()>& done, int maxRounds = 2000);
  // Pumps for the given number of rounds.
  void pumpRounds(int rounds);

  size_t eventHandlerCount() const { return eventHandlers.size(); }
  size_t timerCount() const { return timers.size(); }
  int resizeRequests() const { return resizeCount; }
  // The size of the last request; all zero before the first.
  ViewRect lastRequest() const { return lastSize; }

  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
  REFCOUNT_METHODS(FObject)

private:
  using Clock = std::chrono::steady_clock;
  struct EventEntry {
    IPtr<Linux::IEventHandler> handler;
    Linux::FileDescriptor fd;
  };
  struct TimerEntry {
    IPtr<Linux::ITimerHandler> handler;
    Clock::duration interval;
    Clock::time_point due;
  };

  bool offersRunLoop;
  int resizeCount = 0;
  ViewRect lastSize {};
  std::vector<EventEntry> eventHandlers;
  std::vector<TimerEntry> timers;
};

} // namespace ZembrelTest
