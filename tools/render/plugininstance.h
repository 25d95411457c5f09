// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "parameterlookup.h"

#include "pluginterfaces/base/funknownimpl.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "public.sdk/source/vst/hosting/connectionproxy.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"
#include "public.sdk/source/vst/hosting/module.h"

#include <string>
#include <vector>

namespace Zembrel {
namespace Render {

// Edits the controller makes by itself (there is no editor here, but a
// controller may still announce changes). They are kept until the next
// block carries them to the processor.
class EditCollector : public Steinberg::U::Implements<Steinberg::U::Directly<Steinberg::Vst::IComponentHandler>> {
public:
  struct Edit {
    Steinberg::Vst::ParamID id;
    Steinberg::Vst::ParamValue value;
  };

  Steinberg::tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID) override { return Steinberg::kResultOk; }
  Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override
  {
    edits.push_back({id, value});
    return Steinberg::kResultOk;
  }
  Steinberg::tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID) override { return Steinberg::kResultOk; }
  Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32) override { return Steinberg::kResultOk; }

  std::vector<Edit> take()
  {
    std::vector<Edit> taken;
    taken.swap(edits);
    return taken;
  }

private:
  std::vector<Edit> edits;
};

struct ParameterDetails {
  Steinberg::Vst::ParamID id = 0;
  std::string title;
  std::string shortTitle;
  std::string units;
  Steinberg::int32 stepCount = 0;
  double defaultNormalized = 0.0;
  Steinberg::int32 flags = 0;
};

// One instance of the instrument in a loaded module, created and wired the
// way a DAW does it: processor and controller from the factory, both
// initialized with a host context, connected through proxies when both
// offer a connection point, and the controller brought in line with the
// processor's state. Destruction undoes this in reverse.
class PluginInstance {
public:
  // Throws HostError naming what failed.
  explicit PluginInstance(const std::string& bundlePath);
  ~PluginInstance();

  PluginInstance(const PluginInstance&) = delete;
  PluginInstance& operator=(const PluginInstance&) = delete;

  const std::string& bundlePath() const { return bundle; }
  const std::string& className() const { return classInfo.name(); }
  // The processor class, which presets name as their owner.
  const VST3::UID& processorClassId() const { return classInfo.ID(); }

  Steinberg::Vst::IComponent& component() const { return *componentPtr; }
  Steinberg::Vst::IAudioProcessor& processor() const { return *processorPtr; }
  Steinberg::Vst::IEditController& controller() const { return *controllerPtr; }

  // In the controller's order.
  const std::vector<ParameterDetails>& parameters() const { return parameterList; }
  std::vector<ParameterName> parameterNames() const;
  const ParameterDetails* parameterById(Steinberg::Vst::ParamID id) const;

  std::string valueText(Steinberg::Vst::ParamID id, double normalized) const;
  // The controller's own parsing of a displayed value; false when it
  // cannot make sense of the text.
  bool parseValue(Steinberg::Vst::ParamID id, const std::string& text, double& normalized) const;

  // The parameter a MIDI controller drives (IMidiMapping); false when the
  // controller maps nothing to it.
  bool midiControllerTarget(Steinberg::int16 channel, Steinberg::int16 controllerNumber,
                            Steinberg::Vst::ParamID& id) const;

  // Brings the controller in line with the processor's current state.
  void sendComponentStateToController();

  EditCollector& edits() { return *editCollector; }

private:
  void createObjects();
  void connect();
  void readParameters();
  void shutDown();

  std::string bundle;
  // The SDK's HostApplication counts no references (its release never
  // deletes it), so it is kept here, for as long as the plug-in may use it,
  // rather than made with new.
  Steinberg::Vst::HostApplication hostContext;
  Steinberg::IPtr<EditCollector> editCollector;
  VST3::Hosting::Module::Ptr module;
  VST3::Hosting::ClassInfo classInfo;
  Steinberg::IPtr<Steinberg::Vst::IComponent> componentPtr;
  Steinberg::IPtr<Steinberg::Vst::IAudioProcessor> processorPtr;
  Steinberg::IPtr<Steinberg::Vst::IEditController> controllerPtr;
  Steinberg::IPtr<Steinberg::Vst::IMidiMapping> midiMapping;
  Steinberg::IPtr<Steinberg::Vst::ConnectionProxy> componentConnection;
  Steinberg::IPtr<Steinberg::Vst::ConnectionProxy> controllerConnection;
  bool componentInitialized = false;
  bool controllerInitialized = false;
  std::vector<ParameterDetails> parameterList;
};

} // namespace Render
} // namespace Zembrel
