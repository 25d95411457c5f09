// SPDX-License-Identifier: GPL-3.0-or-later
#include "blocknotes.h"

#include <algorithm>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace Zembrel {
namespace Render {

void BlockNotes::start(const Performance& performance, int64_t start)
{
  source = &performance;
  blockStart = start;
  clear();
}

void BlockNotes::clear()
{
  count = 0;
  listed = false;
  indices.clear();
}

void BlockNotes::add(size_t index)
{
  if (count == 0) first = index;
  if (!listed && index != first + count) {
    listed = true;
    indices.clear();
    for (size_t k = 0; k < count; ++k) indices.push_back(uint32_t(first + k));
  }
  if (listed) indices.push_back(uint32_t(index));
  ++count;
}

tresult PLUGIN_API BlockNotes::getEvent(int32 index, Event& e)
{
  if (!source || index < 0 || size_t(index) >= count) return kResultFalse;
  const size_t at = listed ? indices[size_t(index)] : first + size_t(index);
  const HostEvent& event = source->events[at];
  e = hostNoteEvent(event, int32(std::max<int64_t>(0, event.sample - blockStart)));
  return kResultOk;
}

tresult PLUGIN_API BlockNotes::queryInterface(const TUID iid, void** obj)
{
  if (FUnknownPrivate::iidEqual(iid, IEventList::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
    *obj = static_cast<IEventList*>(this);
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

Event hostNoteEvent(const HostEvent& hostEvent, int32 sampleOffset)
{
  Event event {};
  event.busIndex = 0;
  event.sampleOffset = sampleOffset;
  event.flags = Event::kIsLive;
  if (hostEvent.kind == HostEvent::Kind::noteOn) {
    event.type = Event::kNoteOnEvent;
    event.noteOn.channel = hostEvent.channel;
    event.noteOn.pitch = hostEvent.pitch();
    event.noteOn.tuning = 0.0f;
    event.noteOn.velocity = hostEvent.velocity();
    event.noteOn.length = 0;
    event.noteOn.noteId = hostEvent.noteId;
  } else {
    event.type = Event::kNoteOffEvent;
    event.noteOff.channel = hostEvent.channel;
    event.noteOff.pitch = hostEvent.pitch();
    event.noteOff.velocity = hostEvent.velocity();
    event.noteOff.noteId = hostEvent.noteId;
    event.noteOff.tuning = 0.0f;
  }
  return event;
}

} // namespace Render
} // namespace Zembrel
