// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Host-side parameter changes and event lists that can misbehave on purpose:
// missing queues, failing point or event reads, repeated ids. They live on
// the stack, so reference counting is a no-op.

#include "pluginterfaces/vst/ivstevents.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

#include <utility>
#include <vector>

namespace ZembrelTest {

using namespace Steinberg;
using namespace Steinberg::Vst;

template <typename Interface> class StackObject : public Interface {
public:
  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
  {
    if (FUnknownPrivate::iidEqual(iid, Interface::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
      *obj = static_cast<Interface*>(this);
      return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
  }
  uint32 PLUGIN_API addRef() override { return 1; }
  uint32 PLUGIN_API release() override { return 1; }
};

class ScriptedQueue : public StackObject<IParamValueQueue> {
public:
  ScriptedQueue(ParamID id, std::vector<ParamValue> values, bool pointsFail = false)
    : id(id)
    , values(std::move(values))
    , pointsFail(pointsFail)
  {}

  ParamID PLUGIN_API getParameterId() override { return id; }
  int32 PLUGIN_API getPointCount() override { return static_cast<int32>(values.size()); }
  tresult PLUGIN_API getPoint(int32 index, int32& sampleOffset, ParamValue& value) override
  {
    if (pointsFail || index < 0 || index >= getPointCount()) return kResultFalse;
    sampleOffset = index * 10;
    value = values[static_cast<size_t>(index)];
    return kResultOk;
  }
  tresult PLUGIN_API addPoint(int32, ParamValue, int32&) override { return kResultFalse; }

private:
  ParamID id;
  std::vector<ParamValue> values;
  bool pointsFail;
};

// Queues in the order given; a null entry is a queue the host cannot hand out.
class ScriptedChanges : public StackObject<IParameterChanges> {
public:
  explicit ScriptedChanges(std::vector<ScriptedQueue*> queues) : queues(std::move(queues)) {}

  int32 PLUGIN_API getParameterCount() override { return static_cast<int32>(queues.size()); }
  IParamValueQueue* PLUGIN_API getParameterData(int32 index) override
  {
    if (index < 0 || index >= getParameterCount()) return nullptr;
    return queues[static_cast<size_t>(index)];
  }
  IParamValueQueue* PLUGIN_API addParameterData(const ParamID&, int32&) override { return nullptr; }

private:
  std::vector<ScriptedQueue*> queues;
};

// Events by index; the indices in `failing` cannot be fetched.
class ScriptedEvents : public StackObject<IEventList> {
public:
  ScriptedEvents(std::vector<Event> events, std::vector<int32> failing = {})
    : events(std::move(events))
    , failing(std::move(failing))
  {}

  int32 PLUGIN_API getEventCount() override { return static_cast<int32>(events.size()); }
  tresult PLUGIN_API getEvent(int32 index, Event& e) override
  {
    for (int32 f : failing)
      if (f == index) return kResultFalse;
    if (index < 0 || index >= getEventCount()) return kResultFalse;
    e = events[static_cast<size_t>(index)];
    return kResultOk;
  }
  tresult PLUGIN_API addEvent(Event&) override { return kResultFalse; }

private:
  std::vector<Event> events;
  std::vector<int32> failing;
};

} // namespace ZembrelTest
