// SPDX-License-Identifier: GPL-3.0-or-later
#include "hostrunloop.h"

#include <algorithm>

namespace Steinberg {
namespace Vst {

// Wraps each VSTGUI handler in a reference-counted object that the host's run loop can call, and
// forwards the host's callbacks to it. Two lists tie wrapper to handler: registration adds an
// entry once the host accepts it, unregistration finds it by handler pointer, and the destructor
// withdraws whatever is left. The constructor's loop must not be null, because it is used
// unchecked.
IPtr<Linux::IRunLoop> HostRunLoop::of(IPlugFrame* plugFrame)
{
  if (!plugFrame) return nullptr;
  Linux::IRunLoop* loop = nullptr;
  if (plugFrame->queryInterface(Linux::IRunLoop::iid, reinterpret_cast<void**>(&loop)) != kResultOk || !loop)
    return nullptr;
  // queryInterface has already added a reference for the caller; owned adopts it without adding
  // another.
  return owned(loop);
}

HostRunLoop::HostRunLoop(Linux::IRunLoop* hostLoop) : hostLoop(hostLoop) {}

HostRunLoop::~HostRunLoop() noexcept
{
  // Nothing the host still calls may point into VSTGUI after this.
  for (auto& handler : eventHandlers) hostLoop->unregisterEventHandler(handler);
  for (auto& handler : timerHandlers) hostLoop->unregisterTimer(handler);
}

void PLUGIN_API HostRunLoop::EventHandler::onFDIsSet(Linux::FileDescriptor)
{
  if (handler) handler->onEvent();
}

void PLUGIN_API HostRunLoop::TimerHandler::onTimer()
{
  if (handler) handler->onTimer();
}

bool HostRunLoop::registerEventHandler(int fd, VSTGUI::X11::IEventHandler* handler)
{
  auto entry = owned(new EventHandler);
  entry->handler = handler;
  // On refusal the local entry is released on return, so the list holds only what the host
  // accepted.
  if (hostLoop->registerEventHandler(entry, fd) != kResultTrue) return false;
  eventHandlers.push_back(entry);
  return true;
}

bool HostRunLoop::unregisterEventHandler(VSTGUI::X11::IEventHandler* handler)
{
  auto it = std::find_if(eventHandlers.begin(), eventHandlers.end(),
                         [&](const auto& entry) { return entry->handler == handler; });
  if (it == eventHandlers.end()) return false;
  hostLoop->unregisterEventHandler(*it);
  eventHandlers.erase(it);
  return true;
}

bool HostRunLoop::registerTimer(uint64_t intervalMs, VSTGUI::X11::ITimerHandler* handler)
{
  auto entry = owned(new TimerHandler);
  entry->handler = handler;
  if (hostLoop->registerTimer(entry, intervalMs) != kResultTrue) return false;
  timerHandlers.push_back(entry);
  return true;
}

bool HostRunLoop::unregisterTimer(VSTGUI::X11::ITimerHandler* handler)
{
  // Only the first match goes: a handler registered for two timers needs two calls.
  auto it = std::find_if(timerHandlers.begin(), timerHandlers.end(),
                         [&](const auto& entry) { return entry->handler == handler; });
  if (it == timerHandlers.end()) return false;
  hostLoop->unregisterTimer(*it);
  timerHandlers.erase(it);
  return true;
}

} // namespace Vst
} // namespace Steinberg
