// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "performance.h"

#include "pluginterfaces/vst/ivstevents.h"

#include <cstdint>
#include <vector>

namespace Zembrel {
namespace Render {

// The note events of one block as the plug-in reads them: positions in the
// performance, each turned into the host's event when the plug-in asks for
// it. A block may hold millions of notes (a MIDI file can start them all at
// one tick): a run of notes with no controller between them is kept as its
// first position and its length, and only a block where controllers come
// between notes lists its positions, four bytes each, where a list of the
// host's events would take twelve times as much.
class BlockNotes : public Steinberg::Vst::IEventList {
public:
  // A new block of performance, starting at sample blockStart.
  void start(const Performance& performance, int64_t blockStart);
  // The note event at position index of the performance's events; the
  // positions of a block come in order.
  void add(size_t index);
  void clear();

  Steinberg::int32 PLUGIN_API getEventCount() override { return Steinberg::int32(count); }
  Steinberg::tresult PLUGIN_API getEvent(Steinberg::int32 index, Steinberg::Vst::Event& e) override;
  // The plug-in reads the list; it has nothing to add to it.
  Steinberg::tresult PLUGIN_API addEvent(Steinberg::Vst::Event&) override { return Steinberg::kResultFalse; }

  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  // Owned by the renderer, which outlives every process call.
  Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
  Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
  const Performance* source = nullptr;
  int64_t blockStart = 0;
  size_t count = 0;
  size_t first = 0;              // while the positions are one run
  std::vector<uint32_t> indices; // once they are not
  bool listed = false;
};

// A performance note as the host's event at sampleOffset in its block.
Steinberg::Vst::Event hostNoteEvent(const HostEvent& hostEvent, Steinberg::int32 sampleOffset);

} // namespace Render
} // namespace Zembrel
