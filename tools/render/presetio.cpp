/*
 * Moves a plug-in's settings between a running instance and a VST 3 preset file. Loading checks
 * the file and its class id before touching the instance, then restores the processor and, after
 * it, the controller. Saving builds the whole preset in memory and hands it to the output file
 * code last, so a plug-in that fails to give its settings leaves the path untouched.
 */
#include "presetio.h"

#include "hosterror.h"
#include "plugininstance.h"
#include "outputfile.h"

#include "base/source/fobject.h"
#include "public.sdk/source/common/memorystream.h"
#include "public.sdk/source/vst/vstpresetfile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace Zembrel {
namespace Render {

namespace {

FUID classIdOf(const PluginInstance& instance) { return FUID::fromTUID(instance.processorClassId().data()); }

std::string classIdText(const FUID& id)
{
  char8 text[64] = {};
  id.toString(text);
  return text;
}

} // namespace

void loadPreset(PluginInstance& instance, const std::string& path)
{
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) throw HostError("cannot read preset " + path + ": " + std::strerror(errno));
  // On Linux a folder can be opened for reading and fails only later, so it is turned away here
  // with a clear message.
  if (!S_ISREG(info.st_mode)) throw HostError("cannot read preset " + path + ": not a regular file");
  IPtr<IBStream> stream = owned(FileStream::open(path.c_str(), "rb"));
  if (!stream) throw HostError("cannot read preset " + path + ": " + std::strerror(errno));

  PresetFile preset(stream);
  if (!preset.readChunkList()) throw HostError(path + " is not a VST 3 preset file");
  const FUID expected = classIdOf(instance);
  if (preset.getClassID() != expected)
    throw HostError(path + ": preset is for another plug-in (class " + classIdText(preset.getClassID()) + ", "
                    + instance.className() + " is " + classIdText(expected) + ")");
  if (!preset.contains(kComponentState)) throw HostError(path + ": the preset holds no sound settings");
  if (!preset.restoreComponentState(&instance.component()))
    throw HostError(path + ": the plug-in did not accept the preset's settings (the file may be damaged)");
  // Comes before the controller's own state, which would otherwise be applied first and could be
  // overwritten by the processor's values.
  instance.sendComponentStateToController();
  // State that only the controller keeps (views, display options) is a
  // nicety; a controller that keeps none declines it.
  if (preset.contains(kControllerState)) preset.restoreControllerState(&instance.controller());
}

void savePreset(PluginInstance& instance, const std::string& path)
{
  IPtr<MemoryStream> file = owned(new MemoryStream());
  PresetFile preset(file);
  // The header contains the class id, so it has to be set before writeHeader.
  preset.setClassID(classIdOf(instance));
  if (!preset.writeHeader() || !preset.storeComponentState(&instance.component()))
    throw HostError("cannot save preset " + path + ": the plug-in did not give its settings");

  IPtr<MemoryStream> controllerState = owned(new MemoryStream());
  // A controller that keeps no state is no error; its chunk is simply left out.
  if (instance.controller().getState(controllerState) == kResultOk && controllerState->getSize() > 0) {
    controllerState->seek(0, IBStream::kIBSeekSet, nullptr);
    if (!preset.storeControllerState(controllerState))
      throw HostError("cannot save preset " + path + ": the controller's settings could not be stored");
  }
  // Written last because it lists the position and size of the chunks stored above; readChunkList
  // depends on it when loading.
  if (!preset.writeChunkList()) throw HostError("cannot save preset " + path);
  writeOutputFile(path, file->getData(), size_t(file->getSize()));
}

} // namespace Render
} // namespace Zembrel
