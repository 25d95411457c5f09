// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "blocknotes.h"
#include "levelmeter.h"
#include "performance.h"
#include "timeline.h"

#include "pluginterfaces/vst/ivstprocesscontext.h"
#include "public.sdk/source/vst/hosting/eventlist.h"
#include "public.sdk/source/vst/hosting/parameterchanges.h"
#include "public.sdk/source/vst/hosting/processdata.h"

#include <csignal>
#include <cstdint>
#include <functional>
#include <stdexcept>

namespace Zembrel {
namespace Render {

class PluginInstance;
class TailGate;

// Raised when the user interrupts the render.
class Interrupted : public std::runtime_error {
public:
  Interrupted() : std::runtime_error("interrupted") {}
};

// Runs the processor the way a DAW's offline export does: 32-bit samples,
// a fixed block size, the transport playing from sample 0. Construction
// sets up, activates and starts processing; destruction stops in reverse.
class Renderer {
public:
  // Throws HostError when the plug-in refuses the setup.
  Renderer(PluginInstance& instance, int sampleRate, int blockSize);
  ~Renderer();

  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // A parameter change from the host: the controller takes it at once, the
  // processor with the next block, at sampleOffset within it.
  void changeParameter(Steinberg::Vst::ParamID id, double normalized, Steinberg::int32 sampleOffset = 0);
  void forwardControllerEdits();

  // Hands pending parameter changes to the processor in a block of no
  // samples, so that its state includes them before any sound is made.
  void flush();

  using Progress = std::function<void(double renderedSeconds)>;

  // Plays the performance block by block into the gate until the gate is
  // done. Throws Interrupted when interruption becomes nonzero.
  void play(const Performance& performance, const Timeline& timeline, TailGate& gate, const Progress& progress,
            const volatile std::sig_atomic_t& interruption);

  // Samples the plug-in produced that were not finite numbers; they are
  // written as silence.
  uint64_t nonFiniteSamples() const { return nonFinite; }

private:
  void start(int rate, int block);
  void stop();
  void queueBlockEvents(const Performance& performance, size_t& next, int64_t blockStart, Steinberg::int32 frames);
  void fillContext(const Timeline& timeline, int64_t blockStart, bool playing);
  void processBlock(Steinberg::int32 frames);

  PluginInstance& instance;
  double sampleRate;
  Steinberg::int32 blockSize;
  bool active = false;
  bool processing = false;
  Steinberg::Vst::HostProcessData data;
  Steinberg::Vst::ProcessContext context {};
  BlockNotes notes;
  Steinberg::IPtr<Steinberg::Vst::ParameterChanges> changes;
  Steinberg::IPtr<Steinberg::Vst::ParameterChanges> outputChanges;
  Steinberg::IPtr<Steinberg::Vst::EventList> outputEvents;
  uint64_t nonFinite = 0;
  int64_t continuousTime = 0; // samples processed
};

} // namespace Render
} // namespace Zembrel
