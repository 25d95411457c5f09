// SPDX-License-Identifier: GPL-3.0-or-later
#include "plugininstance.h"

#include "hosterror.h"

#include "pluginterfaces/vst/ivstmessage.h"
#include "public.sdk/source/common/memorystream.h"
#include "public.sdk/source/vst/utility/stringconvert.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/utsname.h>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace Zembrel {
namespace Render {

namespace {

// Module error texts may span lines; an error here is one line.
std::string oneLine(std::string text)
{
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '.')) text.pop_back();
  std::string result;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n') {
      result.push_back(text[i]);
    } else if (i + 1 < text.size()) {
      // The colon takes the place of a full stop before the line break: "Not found.\nTry again."
      // becomes "Not found: Try again".
      if (!result.empty() && result.back() == '.') result.pop_back();
      result += ": ";
    }
  }
  return result;
}

// The category is tested first because a factory also lists other classes, such as edit
// controllers. Of several subcategories, one being the instrument type is enough.
bool isInstrument(const VST3::Hosting::ClassInfo& info)
{
  if (info.category() != kVstAudioEffectClass) return false;
  const auto& sub = info.subCategories();
  return std::find(sub.begin(), sub.end(), std::string(PlugType::kInstrument)) != sub.end();
}

// libraryInBundle takes the name after the last slash, which would be empty for "Synth.vst3/". A
// lone "/" is kept.
std::string withoutTrailingSlashes(std::string path)
{
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// The shared library inside a Linux bundle: Contents/<machine>-linux/<name>.so.
std::string libraryInBundle(const std::string& bundle)
{
  struct utsname machine {};
  if (::uname(&machine) != 0) return {};
  const size_t slash = bundle.rfind('/');
  std::string stem = slash == std::string::npos ? bundle : bundle.substr(slash + 1);
  // Only the last extension goes, and a leading dot does not count as one: on x86_64,
  // "/a/Synth.vst3" gives "/a/Synth.vst3/Contents/x86_64-linux/Synth.so".
  const size_t dot = stem.rfind('.');
  if (dot != std::string::npos && dot > 0) stem.erase(dot);
  return bundle + "/Contents/" + machine.machine + "-linux/" + stem + ".so";
}

// The module loader binds symbols lazily, so a library with a missing
// symbol would load and then end the process at its first call. Binding
// everything up front turns that into an error message. The returned
// handle keeps the library loaded until the module has opened it too.
void* preloadCompletely(const std::string& bundle)
{
  struct stat bundleInfo {};
  // The bundle is checked before the library, so that a wrong path is reported with the system's
  // own reason.
  if (::stat(bundle.c_str(), &bundleInfo) != 0)
    throw HostError("cannot load the plug-in " + bundle + ": " + std::strerror(errno));
  const std::string library = libraryInBundle(bundle);
  struct stat info {};
  if (library.empty() || ::stat(library.c_str(), &info) != 0) return nullptr; // the module loader explains
  void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) throw HostError("cannot load the plug-in " + bundle + ": " + oneLine(::dlerror()));
  return handle;
}

} // namespace

// Loads the module, takes its first instrument class and sets up the objects in a fixed order:
// both must exist before they are connected, and the controller receives the processor's state
// before its parameters are read. Throws HostError when a required step fails.
PluginInstance::PluginInstance(const std::string& bundlePath) : bundle(withoutTrailingSlashes(bundlePath))
{
  editCollector = owned(new EditCollector());

  std::string error;
  void* preloaded = preloadCompletely(bundle);
  module = VST3::Hosting::Module::create(bundle, error);
  // Closed before the check below, so that a failed load gives the handle back too.
  if (preloaded) ::dlclose(preloaded);
  if (!module) throw HostError("cannot load the plug-in " + bundle + ": " + oneLine(error));

  const auto classes = module->getFactory().classInfos();
  auto found = std::find_if(classes.begin(), classes.end(), isInstrument);
  if (found == classes.end()) throw HostError("the plug-in " + bundle + " has no instrument class");
  classInfo = *found;

  // The destructor does not run for an object whose constructor throws, so whatever was set up by
  // then is taken down here.
  try {
    createObjects();
    connect();
    sendComponentStateToController();
    readParameters();
  } catch (...) {
    shutDown();
    throw;
  }
}

PluginInstance::~PluginInstance() { shutDown(); }

// Takes down the connections first, then the controller, then the processor. It can run after a
// setup that stopped at any step, since each pointer and flag is tested, and a second run finds
// nothing left to do.
void PluginInstance::shutDown()
{
  if (componentConnection) componentConnection->disconnect();
  if (controllerConnection) controllerConnection->disconnect();
  componentConnection = nullptr;
  controllerConnection = nullptr;
  // When the processor is its own controller, both pointers lead to one object, which must be
  // terminated only once, through componentPtr.
  const bool separateController = controllerPtr && FUnknownPtr<IEditController>(componentPtr).getInterface() == nullptr;
  if (controllerPtr && separateController) {
    controllerPtr->setComponentHandler(nullptr);
    if (controllerInitialized) controllerPtr->terminate();
  }
  controllerInitialized = false;
  if (componentPtr && componentInitialized) componentPtr->terminate();
  componentInitialized = false;
  // The references are dropped here, while module is still held, because releasing an object runs
  // code in the plug-in's library.
  midiMapping = nullptr;
  controllerPtr = nullptr;
  processorPtr = nullptr;
  componentPtr = nullptr;
}

void PluginInstance::createObjects()
{
  const auto& factory = module->getFactory();
  // The factory gets the host context before it creates the first object.
  factory.setHostContext(&hostContext);
  componentPtr = factory.createInstance<IComponent>(classInfo.ID());
  if (!componentPtr) throw HostError("the plug-in " + bundle + " did not create its processor");
  if (componentPtr->initialize(&hostContext) != kResultOk)
    throw HostError("the plug-in's processor failed to initialize");
  // Set only after initialize succeeds, so that shutDown does not terminate an object that never
  // got that far.
  componentInitialized = true;

  processorPtr = FUnknownPtr<IAudioProcessor>(componentPtr);
  if (!processorPtr) throw HostError("the plug-in's processor does not process audio");

  // A plug-in may be its own controller; else the processor names its class.
  controllerPtr = FUnknownPtr<IEditController>(componentPtr);
  // A processor that is its own controller skips this block: it was initialized above, and
  // controllerInitialized stays false.
  if (!controllerPtr) {
    TUID controllerClass;
    if (componentPtr->getControllerClassId(controllerClass) != kResultTrue)
      throw HostError("the plug-in's processor names no controller class");
    controllerPtr = factory.createInstance<IEditController>(VST3::UID(controllerClass));
    if (!controllerPtr) throw HostError("the plug-in " + bundle + " did not create its controller");
    if (controllerPtr->initialize(&hostContext) != kResultOk)
      throw HostError("the plug-in's controller failed to initialize");
    controllerInitialized = true;
  }
  controllerPtr->setComponentHandler(editCollector);
  // Null when the controller offers no MIDI mapping; midiControllerTarget tests for that.
  midiMapping = FUnknownPtr<IMidiMapping>(controllerPtr);
}

void PluginInstance::connect()
{
  FUnknownPtr<IConnectionPoint> componentPoint(componentPtr);
  FUnknownPtr<IConnectionPoint> controllerPoint(controllerPtr);
  // Connection points are optional, and a processor that is its own controller has no second
  // object to talk to.
  if (!componentPoint || !controllerPoint || FUnknownPtr<IEditController>(componentPtr)) return;
  // Both proxies are stored before either connects, so that shutDown can disconnect the first if
  // the second is refused.
  componentConnection = owned(new ConnectionProxy(componentPoint));
  controllerConnection = owned(new ConnectionProxy(controllerPoint));
  if (componentConnection->connect(controllerPoint) != kResultTrue
      || controllerConnection->connect(componentPoint) != kResultTrue)
    throw HostError("the plug-in's processor and controller refused to connect");
}

void PluginInstance::sendComponentStateToController()
{
  MemoryStream state;
  if (componentPtr->getState(&state) != kResultOk) return; // a processor may keep no state
  // Writing left the stream at its end; without the rewind the controller would find nothing to
  // read.
  state.seek(0, IBStream::kIBSeekSet, nullptr);
  controllerPtr->setComponentState(&state);
}

void PluginInstance::readParameters()
{
  parameterList.clear();
  const int32 count = controllerPtr->getParameterCount();
  for (int32 index = 0; index < count; ++index) {
    ParameterInfo info {};
    // A parameter the controller does not describe is skipped, so a position in parameterList can
    // differ from the controller's own index. Ids are what identify a parameter.
    if (controllerPtr->getParameterInfo(index, info) != kResultOk) continue;
    ParameterDetails details;
    details.id = info.id;
    // 128 is the capacity of the SDK's String128, which bounds the read.
    details.title = VST3::StringConvert::convert(info.title, 128);
    details.shortTitle = VST3::StringConvert::convert(info.shortTitle, 128);
    details.units = VST3::StringConvert::convert(info.units, 128);
    details.stepCount = info.stepCount;
    details.defaultNormalized = info.defaultNormalizedValue;
    details.flags = info.flags;
    parameterList.push_back(details);
  }
}

std::vector<ParameterName> PluginInstance::parameterNames() const
{
  std::vector<ParameterName> names;
  for (const ParameterDetails& details : parameterList)
    names.push_back({details.id, details.title, details.shortTitle});
  return names;
}

// The pointer leads into parameterList and holds only until that list is filled again. Null when
// no parameter has this id.
const ParameterDetails* PluginInstance::parameterById(ParamID id) const
{
  for (const ParameterDetails& details : parameterList)
    if (details.id == id) return &details;
  return nullptr;
}

// Asks the controller to format the value, so the text is the plug-in's own; empty when it
// declines.
std::string PluginInstance::valueText(ParamID id, double normalized) const
{
  String128 text {};
  if (controllerPtr->getParamStringByValue(id, normalized, text) != kResultOk) return {};
  return VST3::StringConvert::convert(text, 128);
}

// The reverse of valueText, also left to the controller. normalized is written only on success, so
// a caller's value survives text that cannot be parsed.
bool PluginInstance::parseValue(ParamID id, const std::string& text, double& normalized) const
{
  String128 wide {};
  if (!VST3::StringConvert::convert(text, wide)) return false;
  ParamValue value = 0.0;
  if (controllerPtr->getParamValueByString(id, wide, value) != kResultOk) return false;
  normalized = value;
  return true;
}

// Asks about event bus 0 only. Besides the control changes, controllerNumber may be 128 for
// channel pressure or 129 for pitch bend. Use id only when the result is true.
bool PluginInstance::midiControllerTarget(int16 channel, int16 controllerNumber, ParamID& id) const
{
  if (!midiMapping) return false;
  return midiMapping->getMidiControllerAssignment(0, channel, controllerNumber, id) == kResultOk;
}

} // namespace Render
} // namespace Zembrel
