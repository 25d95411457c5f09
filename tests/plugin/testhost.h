// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A small VST 3 host for the tests: loads the built Zembrel.vst3 through the
// SDK's hosting classes and drives its processor and controller the way a
// host does, with buffers that reveal writes outside their bounds.

#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"
#include "public.sdk/source/vst/hosting/eventlist.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"
#include "public.sdk/source/vst/hosting/module.h"
#include "public.sdk/source/vst/hosting/parameterchanges.h"
#include "public.sdk/source/vst/hosting/processdata.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ZembrelTest {

using namespace Steinberg;
using namespace Steinberg::Vst;

using Bytes = std::vector<uint8_t>;

// The bundle under test, loaded once per test process and kept loaded.
const VST3::Hosting::Module& zembrelModule();
const VST3::Hosting::PluginFactory& zembrelFactory();
const VST3::Hosting::ClassInfo& processorClass();
const VST3::Hosting::ClassInfo& controllerClass();
HostApplication& hostApplication();

// An in-memory IBStream. Lives on the stack: reference counting is a no-op.
// writeLimit bounds how many bytes it accepts in all, to play a full disk.
class ByteStream : public IBStream {
public:
  ByteStream() = default;
  explicit ByteStream(Bytes content) : bytes(std::move(content)) {}

  tresult PLUGIN_API read(void* buffer, int32 numBytes, int32* numBytesRead) override;
  tresult PLUGIN_API write(void* buffer, int32 numBytes, int32* numBytesWritten) override;
  tresult PLUGIN_API seek(int64 pos, int32 mode, int64* result) override;
  tresult PLUGIN_API tell(int64* pos) override;

  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
  uint32 PLUGIN_API addRef() override { return 1; }
  uint32 PLUGIN_API release() override { return 1; }

  Bytes bytes;
  int64 position = 0;
  size_t writeLimit = SIZE_MAX;
};

// One output channel with guard zones on both sides that must stay as they
// were; the samples start out "stale" so that unwritten output shows.
class GuardedChannel {
public:
  static constexpr size_t guardLength = 256;
  static constexpr float guardValue = -12345.0f;
  static constexpr float staleValue = 777.0f;

  explicit GuardedChannel(size_t length);

  float* data() { return storage.data() + guardLength; }
  size_t size() const { return length; }
  std::vector<float> samples() const;
  bool guardsIntact() const;
  bool allFinite() const;
  bool allEqual(float value) const;
  bool anyNonZero() const;
  // Every sample below -100 dBFS: what is left of ended notes, the last
  // ripple of the output's DC blocker, falls toward 0 from there.
  bool isSilent() const;

private:
  size_t length;
  std::vector<float> storage;
};

// A processor created through the factory, initialized, set up for 32-bit
// processing and active.
class Processor {
public:
  explicit Processor(double sampleRate = 48000.0, int32 maxBlockSize = 4096);
  ~Processor();
  Processor(const Processor&) = delete;
  Processor& operator=(const Processor&) = delete;

  IComponent& component() { return *componentPtr; }
  IAudioProcessor& audio() { return *audioPtr; }

  // State through the IComponent interface; stateBytes expects success.
  Bytes stateBytes();
  tresult loadState(const Bytes& bytes);

private:
  IPtr<IComponent> componentPtr;
  IPtr<IAudioProcessor> audioPtr;
};

// A controller created through the factory and initialized.
class Controller {
public:
  Controller();
  ~Controller();
  Controller(const Controller&) = delete;
  Controller& operator=(const Controller&) = delete;

  IEditController& edit() { return *controllerPtr; }
  tresult loadComponentState(const Bytes& bytes);
  std::vector<ParamValue> normalizedValues(); // by parameter index

private:
  IPtr<IEditController> controllerPtr;
};

// Everything one process call needs: stereo output, parameter changes,
// events and a process context, wired into the SDK's HostProcessData.
class Block {
public:
  explicit Block(int32 numSamples, double sampleRate = 48000.0);

  Block& change(ParamID id, ParamValue value, int32 sampleOffset = 0);
  Block& noteOn(int32 noteId, int16 pitch, float velocity = 0.8f, int32 sampleOffset = 0, float tuning = 0.0f);
  Block& noteOff(int32 noteId, int16 pitch, int32 sampleOffset = 0);
  Block& playing(bool isPlaying);

  // Calls process on the processor and expects kResultOk.
  void processWith(Processor& processor);
  // A copy of the process data that processWith passes, for tests that
  // break it on purpose (the HostProcessData itself owns its bus arrays).
  ProcessData processData(Processor& processor);

  GuardedChannel left;
  GuardedChannel right;
  ParameterChanges changes;
  EventList events;
  ProcessContext context {};
  HostProcessData data;
};

// Left channel of `blocks` blocks of `blockSize` samples with the given
// note playing from the first block on.
std::vector<float> renderNote(Processor& processor, int blocks, int32 blockSize, int16 pitch = 60);

// The state a fresh processor writes.
Bytes defaultState();

} // namespace ZembrelTest
