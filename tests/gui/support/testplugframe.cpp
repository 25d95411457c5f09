// SPDX-License-Identifier: GPL-3.0-or-later
#include "testplugframe.h"

#include <algorithm>
#include <poll.h>

namespace ZembrelTest {

tresult PLUGIN_API TestPlugFrame::resizeView(IPlugView* view, ViewRect* newSize)
{
  // Counted before the checks, so a call with a null argument raises the count but leaves lastSize
  // as it was; a refused request changes both.
  ++resizeCount;
  if (!view || !newSize) return kInvalidArgument;
  lastSize = *newSize;
  if (refusesResize) return kResultFalse;
  // The host's window changes first, so that the view already finds its new room when onSize runs.
  if (onResize) onResize(*newSize);
  return view->onSize(newSize);
}

tresult PLUGIN_API TestPlugFrame::registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd)
{
  if (!handler) return kInvalidArgument;
  eventHandlers.push_back({handler, fd});
  return kResultTrue;
}

tresult PLUGIN_API TestPlugFrame::unregisterEventHandler(Linux::IEventHandler* handler)
{
  auto it = std::find_if(eventHandlers.begin(), eventHandlers.end(),
                         [&](const EventEntry& e) { return e.handler == handler; });
  if (it == eventHandlers.end()) return kInvalidArgument;
  eventHandlers.erase(it);
  return kResultTrue;
}

tresult PLUGIN_API TestPlugFrame::registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds)
{
  if (!handler) return kInvalidArgument;
  const auto interval = std::chrono::milliseconds(milliseconds);
  // The first call comes one full interval after registration, not in the next round. The entry's
  // IPtr keeps the handler alive until it is unregistered.
  timers.push_back({handler, interval, Clock::now() + interval});
  return kResultTrue;
}

tresult PLUGIN_API TestPlugFrame::unregisterTimer(Linux::ITimerHandler* handler)
{
  auto it = std::find_if(timers.begin(), timers.end(), [&](const TimerEntry& e) { return e.handler == handler; });
  if (it == timers.end()) return kInvalidArgument;
  timers.erase(it);
  return kResultTrue;
}

void TestPlugFrame::pump(int waitMs)
{
  // Handlers register and unregister from inside their callbacks, so each
  // round works on a snapshot and keeps the handlers alive meanwhile.
  const auto handlers = eventHandlers;
  std::vector<pollfd> fds;
  for (const auto& entry : handlers) fds.push_back({entry.fd, POLLIN, 0});
  // With no descriptors registered there is no wait at all, and the round goes straight on to the
  // timers.
  if (!fds.empty()) poll(fds.data(), fds.size(), waitMs);
  for (size_t i = 0; i < fds.size(); ++i) {
    // POLLHUP counts as readable, so a handler also learns that the other end has closed.
    if (fds[i].revents & (POLLIN | POLLHUP)) handlers[i].handler->onFDIsSet(handlers[i].fd);
  }

  const auto now = Clock::now();
  std::vector<IPtr<Linux::ITimerHandler>> due;
  for (auto& timer : timers) {
    if (timer.due <= now) {
      due.push_back(timer.handler);
      // Counted from now rather than from the missed time, so a late round makes one call and does
      // not catch up: with a 10 ms interval, due at 100 and pumped at 135, the timer fires once
      // and is next due at 145.
      timer.due = now + timer.interval;
    }
  }
  for (auto& handler : due) {
    // An earlier callback in this round may have unregistered this timer. Its IPtr in due keeps
    // the object valid, but it must no longer be called.
    const bool stillRegistered =
        std::any_of(timers.begin(), timers.end(), [&](const TimerEntry& e) { return e.handler == handler; });
    if (stillRegistered) handler->onTimer();
  }
}

bool TestPlugFrame::pumpUntil(const std::function<bool()>& done, int maxRounds)
{
  // done() is asked before each round, so a condition that already holds costs no round. It is
  // asked once more after the loop, so success in the last round counts; it must therefore bear
  // being called again.
  for (int round = 0; round < maxRounds && !done(); ++round) pump();
  return done();
}

void TestPlugFrame::pumpRounds(int rounds)
{
  for (int round = 0; round < rounds; ++round) pump();
}

tresult PLUGIN_API TestPlugFrame::queryInterface(const TUID iid, void** obj)
{
  QUERY_INTERFACE(iid, obj, IPlugFrame::iid, IPlugFrame)
  if (offersRunLoop) {
    QUERY_INTERFACE(iid, obj, Linux::IRunLoop::iid, Linux::IRunLoop)
  }
  return FObject::queryInterface(iid, obj);
}

} // namespace ZembrelTest
